/*
 * Builds the whole settings file in memory and replaces the one beside the executable with it, so
 * nothing of an earlier file is kept.
 */
#include "bench/pc/PrivateSettings.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace norvane::bench {

bool writePrivateSettings(const QString& workingFolder, const BenchLine& line, const QString& device,
                          QString* error)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/kestro.ini");
    QByteArray content = "[Com]\nPortNo=1\nBaudRate=" + QByteArray::number(line.baudRate)
        + "\nDataBits=8\nParity=E\nStopBits=1\n[Settings]\nDefaultDir=" + workingFolder.toUtf8()
        + "\n[Ports]\nCOM1=" + device.toUtf8() + '\n';
    // This key belongs to section Ports only because that section is the last one opened above.
    if (line.settleMs > 0)
        content += "SettleMs=" + QByteArray::number(line.settleMs) + '\n';
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
    // leaves the previous settings as they were.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace norvane::bench
