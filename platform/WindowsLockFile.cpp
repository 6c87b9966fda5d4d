/*
 * Creates or opens a lock file, locks it and reads or rewrites its content, through one descriptor
 * held in m_handle. A successful open comes before lock, read, write, modified and namesOpenFile,
 * which take the system handle from that descriptor. Holding the file and holding its name are
 * separate matters: namesOpenFile compares the two, and removeName goes by the path alone. When
 * open returns Failed or Link, or write returns false, the reason is in m_errorText.
 */
#include "platform/LockFile.h"

#include "platform/SystemErrorText.h"
#include "platform/WindowsFile.h"
#include "platform/WindowsHandle.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>

// The handle is kept as a C runtime descriptor that owns it, so that the
// class keeps one layout on both systems. Windows locks are mandatory: the
// lock is taken on a byte far past the content, which every reader may then
// still read.
namespace norvane {

namespace {

using windows::Handle;
using windows::HandleInfo;

constexpr DWORD LockedByteHigh = 0x7fffffff;
// FILETIME counts 100 ns steps from 1601.
constexpr qint64 EpochIn1601 = 116444736000000000LL;
constexpr qint64 TicksPerSecond = 10000000;
// Sharing deletion lets the name be removed while handles to the file are still open.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handle is only borrowed: the descriptor still owns it, so a Handle must not be made from it,
// as that would close it.
HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

QString pathOf(const QByteArray& encoded)
{
    return QFile::decodeName(encoded);
}

} // namespace

LockFile::LockFile(QString path)
    : m_path(QFile::encodeName(path))
{
}

LockFile::~LockFile()
{
    close();
}

LockFile::Opened LockFile::open()
{
    close();
    const QString path = pathOf(m_path);
    Opened opened = Opened::Created;
    // CREATE_NEW tests for the name and creates it in one step, so of several programs starting
    // together just one gets Created.
    Handle file(windows::openEntry(path, GENERIC_READ | GENERIC_WRITE, ShareAll, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (!file.isValid() && ::GetLastError() == ERROR_FILE_EXISTS) {
        opened = Opened::Existing;
        file.reset(windows::openEntry(path, GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_EXISTING));
        // The name was taken a moment ago but has been removed between the two calls.
        if (!file.isValid() && ::GetLastError() == ERROR_FILE_NOT_FOUND)
            return Opened::Vanished;
    }
    if (!file.isValid()) {
        m_errorText = systemErrorText(int(::GetLastError()));
        return Opened::Failed;
    }
    HandleInfo info;
    if (!windows::handleInfo(file.get(), &info)) {
        m_errorText = systemErrorText(int(::GetLastError()));
        return Opened::Failed;
    }
    if (info.isLink()) {
        m_errorText = systemErrorText(int(ERROR_CANT_ACCESS_FILE));
        return Opened::Link;
    }
    if (info.isFolder()) {
        m_errorText = systemErrorText(int(ERROR_DIRECTORY));
        return Opened::Failed;
    }
    m_handle = windows::adoptHandle(file.get(), _O_RDWR | _O_BINARY);
    if (m_handle < 0) {
        m_errorText = systemErrorText(int(ERROR_TOO_MANY_OPEN_FILES));
        return Opened::Failed;
    }
    // The descriptor now closes the handle; without this, file would close it too on return. The
    // failing returns above leave the closing to file.
    file.release();
    return opened;
}

LockFile::Locked LockFile::lock(bool wait)
{
    OVERLAPPED where{};
    where.Offset = 0;
    where.OffsetHigh = LockedByteHigh;
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(handleOf(m_handle), flags, 0, 1, 0, &where))
        return Locked::Held;
    const DWORD error = ::GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Locked::Busy : Locked::None;
}

// A name removed and then created again leads to another file, so the identities differ and the
// lock held here no longer guards that path. A missing name or a link gives false too.
bool LockFile::namesOpenFile() const
{
    HandleInfo held;
    HandleInfo named;
    const Handle entry(windows::openEntry(pathOf(m_path), FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING));
    return windows::handleInfo(handleOf(m_handle), &held) && entry.isValid()
        && windows::handleInfo(entry.get(), &named) && !named.isLink() && held.identity == named.identity;
}

QDateTime LockFile::modified() const
{
    FILETIME written{};
    ::GetFileTime(handleOf(m_handle), nullptr, nullptr, &written);
    // The two halves make one 64-bit count: 116444736010000000 ticks are 10000000 past the 1970
    // epoch, which gives second 1.
    const qint64 ticks = qint64((quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime);
    return QDateTime::fromSecsSinceEpoch((ticks - EpochIn1601) / TicksPerSecond);
}

QByteArray LockFile::read(qint64 maxBytes) const
{
    QByteArray bytes(maxBytes, '\0');
    qint64 got = 0;
    while (got < maxBytes) {
        // Each pass gives its own offset, so reading starts at byte 0 wherever the file position
        // stands. With 12 bytes in the file and maxBytes 64, the second pass gets nothing and the
        // result is cut to 12.
        OVERLAPPED at{};
        at.Offset = DWORD(got);
        DWORD n = 0;
        if (!::ReadFile(handleOf(m_handle), bytes.data() + got, DWORD(maxBytes - got), &n, &at) || n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool LockFile::write(const QByteArray& content)
{
    const HANDLE file = handleOf(m_handle);
    qint64 written = 0;
    while (written < content.size()) {
        OVERLAPPED at{};
        at.Offset = DWORD(written);
        DWORD n = 0;
        if (!::WriteFile(file, content.constData() + written, DWORD(content.size() - written), &n, &at) || n == 0) {
            const DWORD error = n == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : ::GetLastError();
            m_errorText = systemErrorText(int(error));
            return false;
        }
        written += n;
    }
    // The end is set after the content is written, so that a shorter text leaves no tail of the
    // old one: 5 bytes over 9 cut the file to 5. Empty content skips the loop and empties the
    // file.
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = content.size();
    if (::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) && ::FlushFileBuffers(file))
        return true;
    m_errorText = systemErrorText(int(::GetLastError()));
    return false;
}

void LockFile::removeName()
{
    windows::deleteEntry(pathOf(m_path));
}

void LockFile::close()
{
    if (m_handle < 0)
        return;
    ::_close(m_handle);
    m_handle = -1;
}

} // namespace norvane
