/*
 * Runs the program's read command against a simulator and builds the sets of files that such a
 * test compares. A session writes its set to a new folder on the device's side, starts the
 * simulator at the link "line" and only then runs the command, so the settings or options must
 * lead the port to that link.
 */
#include "GenerationsFixture.h"

#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/DataFolder.h"

#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace norvane::device;

const QStringList UsbLine{"--line", "usb", "--baud", "38400", "--answer-timeout", "10000"};

QString settingsText(const QString& line, const QString& folder, const QString& more)
{
    return QStringLiteral("[Com]\nPortNo=1\nBaudRate=38400\nDataBits=8\nParity=E\nStopBits=1\n"
                          "[Settings]\nDefaultDir=%1\n[Ports]\nCOM1=%2\n%3")
        .arg(folder, line, more);
}

QMap<QString, QByteArray> dataFilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files = folderContents(folder);
    // erase() returns the iterator after the removed entry, so both branches step on.
    for (auto it = files.begin(); it != files.end();)
        it = norvane::history::History::isDataFileName(it.key()) ? std::next(it) : files.erase(it);
    return files;
}

void writeFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    QVERIFY(QDir().mkpath(folder));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size());
    }
}

QMap<QString, QByteArray> storedFiles(const QList<DeviceFile>& files)
{
    QTemporaryDir folder;
    QString error;
    // qFatal rather than QVERIFY, whose bare return does not fit a function with a result.
    if (!folder.isValid() || !writeDataFiles(folder.path(), files, &error))
        qFatal("cannot write the sets: %s", qPrintable(error));
    return folderContents(folder.path());
}

DeviceFile named(DeviceFile file, const QString& name)
{
    // The name must parse as a data file name, because the result is dereferenced unchecked.
    file.name = *parseDataFileName(name);
    return file;
}

int GenerationsFixture::readSession(const QMap<QString, QByteArray>& set, const QStringList& options)
{
    // A folder for each session, set0, then set1, keeps an earlier set's files from being sent
    // again.
    const QString from = side(QStringLiteral("set%1").arg(m_sets++));
    writeFiles(from, set);
    DeviceSimulator save;
    if (!save.startOnPty(side("line"), "save", QStringList{"--dir", from} + UsbLine)) {
        qWarning("%s", save.transcript().constData());
        return -1;
    }
    const int status = m_cli->run(QStringList{"read"} + options);
    if (!save.waitForEnd(60000) || save.status() != 0) {
        qWarning("%s%s", save.transcript().constData(), m_cli->transcript().constData());
        return -1;
    }
    // A failure of the command itself comes back unchanged, -2 for one that ran too long.
    return status;
}

QStringList GenerationsFixture::generations() const
{
    return QDir(working() + "/.norvane/history").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}
