/*
 * Keeps a lock on a file whose name others may remove or replace. After open() and lock(),
 * namesOpenFile() tells whether the path still leads to the locked file, as the name can change
 * while lock() waits. Content is read and written from offset 0 through the same handle, and
 * close() gives up the lock with it.
 */
#include "platform/LockFile.h"

#include "platform/SystemErrorText.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane {

LockFile::LockFile(QString path)
    : m_path(QFile::encodeName(path))
{
}

LockFile::~LockFile()
{
    close();
}

// Trying to create first tells Created from Existing without a gap between check and open.
// Vanished means the file was removed between the two attempts, so open() can be called again.
LockFile::Opened LockFile::open()
{
    close();
    Opened opened = Opened::Created;
    m_handle = ::open(m_path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_handle < 0 && errno == EEXIST) {
        opened = Opened::Existing;
        m_handle = ::open(m_path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_handle < 0 && errno == ENOENT)
            return Opened::Vanished;
    }
    if (m_handle < 0) {
        const int failure = errno;
        m_errorText = systemErrorText(failure);
        return failure == ELOOP ? Opened::Link : Opened::Failed;
    }
    return opened;
}

// Busy comes only without wait. The lock belongs to this opening of the file, so a second LockFile
// in the same process is kept out too.
LockFile::Locked LockFile::lock(bool wait)
{
    const int operation = wait ? LOCK_EX : LOCK_EX | LOCK_NB;
    int locked = ::flock(m_handle, operation);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(m_handle, operation);
    if (locked == 0)
        return Locked::Held;
    return errno == EWOULDBLOCK ? Locked::Busy : Locked::None;
}

bool LockFile::namesOpenFile() const
{
    struct stat held {};
    struct stat named {};
    // Inode numbers repeat across file systems, so the device must match too.
    return ::fstat(m_handle, &held) == 0 && ::lstat(m_path.constData(), &named) == 0
        && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

QDateTime LockFile::modified() const
{
    struct stat info {};
    ::fstat(m_handle, &info);
    return QDateTime::fromSecsSinceEpoch(qint64(info.st_mtime));
}

QByteArray LockFile::read(qint64 maxBytes) const
{
    QByteArray bytes(maxBytes, '\0');
    qint64 got = 0;
    while (got < maxBytes) {
        const ssize_t n = ::pread(m_handle, bytes.data() + got, std::size_t(maxBytes - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool LockFile::write(const QByteArray& content)
{
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t n = ::pwrite(m_handle, content.constData() + written, std::size_t(content.size() - written),
                                   off_t(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_errorText = systemErrorText(errno);
            return false;
        }
        written += n;
    }
    // Cut after writing: 10 bytes written over 25 would otherwise leave the old bytes 10 to 24.
    if (::ftruncate(m_handle, off_t(content.size())) == 0 && ::fsync(m_handle) == 0)
        return true;
    m_errorText = systemErrorText(errno);
    return false;
}

void LockFile::removeName()
{
    ::unlink(m_path.constData());
}

void LockFile::close()
{
    if (m_handle < 0)
        return;
    ::close(m_handle);
    m_handle = -1;
}

} // namespace norvane
