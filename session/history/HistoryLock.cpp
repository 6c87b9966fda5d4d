#include "session/history/HistoryLock.h"

#include "session/history/FileSystem.h"
#include "session/history/HistoryError.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

// Besides FileSystem.cpp, the history library's only direct system calls:
// the lock needs flock() and a file held open, which Qt's files do not give.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane::history {

namespace {

constexpr qint64 MaxLockBytes = 4096;
// A lock removed or replaced between its open and its flock is tried again.
constexpr int Attempts = 10;

// "PID\nAPPLICATION\nCOMPUTER\n", as lock files have long been written.
struct LockHolder {
    qint64 pid = 0;
    QString application;
    QString host;
    bool readable = false;
};

QString thisHost()
{
    return QSysInfo::machineHostName();
}

QByteArray ownContent()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + thisHost().toUtf8() + '\n';
}

LockHolder parseHolder(const QByteArray& bytes)
{
    LockHolder holder;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 3)
        return holder;
    bool number = false;
    holder.pid = lines[0].trimmed().toLongLong(&number);
    holder.application = QString::fromUtf8(lines[1].trimmed());
    holder.host = QString::fromUtf8(lines[2].trimmed());
    holder.readable = number && holder.pid > 0 && !holder.host.isEmpty();
    return holder;
}

QByteArray readHeld(int fd)
{
    QByteArray bytes(MaxLockBytes, '\0');
    qint64 got = 0;
    while (got < MaxLockBytes) {
        const ssize_t n = ::pread(fd, bytes.data() + got, std::size_t(MaxLockBytes - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

// The content, from the start, synced to the disk.
bool writeHeld(int fd, const QByteArray& content)
{
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = ::pwrite(fd, content.constData() + written, std::size_t(content.size() - written), off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0;
}

// flocked: this look holds the lock's flock, so no live holder of this
// program holds it, this process included.
bool processAlive(qint64 pid, bool flocked)
{
    if (pid == QCoreApplication::applicationPid())
        return !flocked;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

QString whenText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString applicationText(const LockHolder& holder)
{
    return holder.application.isEmpty() ? QStringLiteral("inny program") : holder.application;
}

} // namespace

HistoryLock::HistoryLock(QString workingFolder)
    : m_folder(std::move(workingFolder))
{
}

HistoryLock::~HistoryLock()
{
    release();
}

QString HistoryLock::lockPath(const QString& workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral(".norvane/lock"));
}

void HistoryLock::setRefreshInterval(int milliseconds)
{
    m_refreshIntervalMs = milliseconds;
    if (m_refresh)
        m_refresh->setInterval(milliseconds);
}

bool HistoryLock::acquire(QString* error)
{
    m_heldByOther = false;
    m_takenOverLine.clear();
    if (held())
        return true;
    const QString path = lockPath(m_folder);
    const QString shownPath = QDir::toNativeSeparators(path);
    const QString shownFolder = QDir::toNativeSeparators(m_folder);
    const QByteArray encoded = QFile::encodeName(path);
    const QString cannot = QStringLiteral("Nie można założyć blokady %1").arg(shownPath);
    try {
        ensureFolder(QDir(m_folder).filePath(QStringLiteral(".norvane")));
        const EntryKind kind = entryKind(path);
        if (kind != EntryKind::Missing && kind != EntryKind::File)
            throw HistoryError(QStringLiteral("%1 nie jest zwykłym plikiem").arg(shownPath));
    } catch (const HistoryError& failure) {
        *error = failure.text();
        return false;
    }

    for (int attempt = 0; attempt < Attempts; ++attempt) {
        bool created = true;
        int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(encoded.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT)
                continue; // its holder has just released it
        }
        if (fd < 0) {
            const int failure = errno;
            *error = failure == ELOOP ? QStringLiteral("%1 nie jest zwykłym plikiem").arg(shownPath)
                                      : QStringLiteral("%1: %2").arg(cannot, QString::fromLocal8Bit(std::strerror(failure)));
            return false;
        }
        // A new lock is this one's before anyone can look into it, but a look
        // that came first may hold its flock for a moment: wait for that.
        int locked = ::flock(fd, created ? LOCK_EX : LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR)
            locked = ::flock(fd, created ? LOCK_EX : LOCK_EX | LOCK_NB);
        const bool busy = locked != 0 && errno == EWOULDBLOCK;
        // Where the file system has no flock, the lock's content alone decides.
        if (!busy && !sameFile(fd, encoded)) {
            ::close(fd);
            continue; // released or replaced meanwhile
        }

        QString takenOver;
        if (!created) {
            struct stat info {};
            ::fstat(fd, &info);
            const QDateTime changed = QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime));
            const LockHolder holder = parseHolder(readHeld(fd));
            const bool thisComputer = holder.readable && holder.host == thisHost();
            const bool old = changed.secsTo(QDateTime::currentDateTime()) > StaleAfterSeconds;
            const bool stale = !busy && ((thisComputer && !processAlive(holder.pid, locked == 0)) || old);
            if (!stale) {
                ::close(fd);
                m_heldByOther = true;
                if (!holder.readable)
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: blokada %2 nie mówi, kto go używa (zmieniona %3). "
                                            "Jeśli nic już go nie używa, usuń plik %2; po 24 godzinach bez zmian "
                                            "blokada zostanie przejęta sama")
                                 .arg(shownFolder, shownPath, whenText(changed));
                else if (thisComputer)
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: używa go %2 (proces %3 na komputerze %4). "
                                            "Jeśli ten proces już nie działa, usuń plik blokady %5")
                                 .arg(shownFolder, applicationText(holder))
                                 .arg(holder.pid)
                                 .arg(holder.host, shownPath);
                else
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: używa go %2 (proces %3 na komputerze %4). "
                                            "Jeśli na tamtym komputerze nic już go nie używa, usuń plik blokady %5; "
                                            "po 24 godzinach bez zmian blokada zostanie przejęta sama")
                                 .arg(shownFolder, applicationText(holder))
                                 .arg(holder.pid)
                                 .arg(holder.host, shownPath);
                return false;
            }
            takenOver = holder.readable
                ? QStringLiteral("Przejęto porzuconą blokadę %1: pozostawił ją %2 (proces %3 na komputerze %4), zmieniona %5")
                      .arg(shownPath, applicationText(holder))
                      .arg(holder.pid)
                      .arg(holder.host, whenText(changed))
                : QStringLiteral("Przejęto nieczytelną blokadę %1, zmienioną %2").arg(shownPath, whenText(changed));
        }

        if (!writeHeld(fd, ownContent())) {
            const int failure = errno;
            if (created)
                ::unlink(encoded.constData());
            ::close(fd);
            *error = QStringLiteral("%1: %2").arg(cannot, QString::fromLocal8Bit(std::strerror(failure)));
            return false;
        }
        if (created) {
            try {
                syncFolder(QDir(m_folder).filePath(QStringLiteral(".norvane")));
            } catch (const HistoryError& failure) {
                ::unlink(encoded.constData());
                ::close(fd);
                *error = failure.text();
                return false;
            }
        }
        m_fd = fd;
        m_takenOverLine = takenOver;
        m_refresh = std::make_unique<QTimer>();
        m_refresh->setInterval(m_refreshIntervalMs);
        QObject::connect(m_refresh.get(), &QTimer::timeout, m_refresh.get(), [this] { refresh(); });
        m_refresh->start();
        return true;
    }
    *error = cannot;
    return false;
}

// A failed rewrite changes nothing: the lock stays held, only its time ages.
void HistoryLock::refresh()
{
    if (held())
        writeHeld(m_fd, ownContent());
}

void HistoryLock::release()
{
    m_refresh.reset();
    if (!held())
        return;
    // Removed while still held, and only when the name is still this file.
    const QByteArray encoded = QFile::encodeName(lockPath(m_folder));
    if (sameFile(m_fd, encoded))
        ::unlink(encoded.constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace norvane::history
