#include "HistoryFolder.h"

#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

HistoryFolder::HistoryFolder() = default;

void HistoryFolder::put(const QString& name, const QByteArray& bytes) const
{
    const QString staged = filePath(name + QStringLiteral(".partial"));
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(staged));
    file.close();
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(filePath(name)).constData()) != 0)
        qFatal("cannot rename %s", qPrintable(staged));
}

void HistoryFolder::putSet(const QMap<QString, QByteArray>& files) const
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        put(it.key(), it.value());
}

QMap<QString, QByteArray> HistoryFolder::dataFiles() const
{
    QMap<QString, QByteArray> files = folderContents(path());
    for (auto it = files.begin(); it != files.end();) {
        if (norvane::history::History::isDataFileName(it.key()))
            ++it;
        else
            it = files.erase(it);
    }
    return files;
}

bool refuseLink(const QString&, const QString&, QString* reason)
{
    *reason = QStringLiteral("Operation not permitted");
    return false;
}

QMap<QString, QByteArray> sampleSet(int count, char seed)
{
    QMap<QString, QByteArray> files;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.01").arg(0x10000000 + i, 8, 16, QLatin1Char('0')).toUpper();
        files.insert(name, QByteArray(300 + 37 * i, char(seed + i)) + name.toLatin1());
    }
    return files;
}

CheckRun runSha256Check(const QString& folder, const QString& list)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("sha256sum"), {QStringLiteral("-c"), list});
    CheckRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAll());
    return run;
}

QStringList eventsAfter(const QString& logText, qsizetype mark)
{
    static const QRegularExpression process(QStringLiteral(" pid=\\d+$"));
    QStringList events;
    for (const QString& line : logText.mid(mark).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        events << line.section(QLatin1Char(' '), 1).remove(process);
    return events;
}

void overwriteByte(const QString& path, qint64 offset, char byte)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset) || file.write(&byte, 1) != 1)
        qFatal("cannot write into %s", qPrintable(path));
}

std::unique_ptr<QProcess> startHelper(const QStringList& arguments, const QByteArray& firstLine)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(HISTORY_HELPER), arguments);
    if (!process->waitForStarted(10000))
        return nullptr;
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(10000))
            return nullptr;
    }
    if (process->readLine().trimmed() != firstLine)
        return nullptr;
    return process;
}
