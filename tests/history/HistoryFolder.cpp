#include "HistoryFolder.h"

#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

HistoryFolder::HistoryFolder() = default;

void HistoryFolder::put(const QString& name, const QByteArray& bytes) const
{
    const QString staged = filePath(name + QStringLiteral(".partial"));
    QFile file(staged);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(staged));
    file.close();
    // rename() replaces an existing file of that name in one step, where QFile::rename would
    // refuse. The name gets a new inode, so a hard link to the old file keeps its old bytes.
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
    // erase() already returns the next entry, so the iterator advances by itself only when the
    // entry is kept.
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

bool refuseClone(int, int, QString* reason)
{
    *reason = QStringLiteral("Operation not supported");
    return false;
}

// Copies from the current offsets of both descriptors until read() returns 0. A short write counts
// as failure, and the reason is left unset.
bool cloneByCopying(int source, int target, QString*)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got <= 0)
            return got == 0;
        if (::write(target, buffer, size_t(got)) != got)
            return false;
    }
}

// Inverts one byte, so the content surely changes while inode and size stay. The offset must lie
// inside the file, and the second seek is needed because getChar() moved past the byte.
void editInPlace(const QString& path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        qFatal("cannot open %s", qPrintable(path));
    char byte = 0;
    if (!file.getChar(&byte) || !file.seek(offset) || !file.putChar(char(~byte)))
        qFatal("cannot write %s", qPrintable(path));
}

// lstat() reports on a symbolic link itself, not its target; -1 means the path could not be
// examined.
int permissionsOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

namespace {

bool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The kind serves as mount folder, image name and mkfs suffix: "ext4" gives ext4.img and
// mkfs.ext4. The scratch folder must exist, since mkdir() creates no parents.
LoopMount::LoopMount(const QString& scratch, const QString& kind, qint64 bytes)
    : m_point(scratch + QStringLiteral("/") + kind)
{
    const QString image = m_point + QStringLiteral(".img");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes) || !QDir().mkdir(m_point))
        return;
    file.close();
    m_mounted = runTool(QStringLiteral("mkfs.") + kind, {QStringLiteral("-q"), image})
                && runTool(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_point});
}

LoopMount::~LoopMount()
{
    if (m_mounted)
        runTool(QStringLiteral("umount"), {m_point});
}

QMap<QString, QByteArray> sampleSet(int count, char seed)
{
    QMap<QString, QByteArray> files;
    for (int i = 0; i < count; ++i) {
        // For i = 10 the name is "1000000A.01" and the content 300 + 370 filler bytes plus the 11
        // of the name, 681 in all. The appended name keeps contents distinct.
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
    // Drops the first field and the trailing process number, which differ between runs: "T saved x
    // pid=42" becomes "saved x".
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

// Returns only once the helper has printed the expected first line, so the caller can rely on that
// point being reached. On the later failures, destroying the QProcess kills the helper.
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
