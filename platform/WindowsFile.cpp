// The calls every Windows file rule is built from: extended-length paths,
// opens that never go through a link, identities, renames in one step.
#include "platform/WindowsFile.h"

#include "platform/WindowsHandle.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cstddef>
#include <io.h>
#include <vector>

namespace norvane::windows {

namespace {

// With a 20 ms pause, a second allows about 50 attempts at most.
constexpr int HeldRetryMilliseconds = 1000;
constexpr int HeldRetryPause = 20;

// Access denied is also what a lasting refusal looks like, so such a failure is reported only
// after the full retry time.
bool isHeldError(DWORD error)
{
    // A scanner that has the file open shows as either.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

} // namespace

// Windows does not tidy a path that carries the prefix, so slashes, ".." and relative parts are
// resolved before it goes on. "C:/data/../a.txt" becomes "\\?\C:\a.txt", and "//server/share/x"
// becomes "\\?\UNC\server\share\x". A path that already has the prefix is returned without
// cleaning.
std::wstring systemPath(const QString& path)
{
    const QString prefix = QStringLiteral("\\\\?\\");
    QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(prefix))
        return native.toStdWString();
    native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (native.startsWith(QLatin1String("\\\\")))
        return (prefix + QStringLiteral("UNC\\") + native.mid(2)).toStdWString();
    return (prefix + native).toStdWString();
}

std::wstring systemPath(const std::string& utf8Path)
{
    return systemPath(QString::fromStdString(utf8Path));
}

bool HandleInfo::isLink() const
{
    // Other reparse tags, such as those of cloud files, do not make a link: such an entry counts
    // as a file or a folder.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

bool handleInfo(HANDLE handle, HandleInfo* info)
{
    BY_HANDLE_FILE_INFORMATION file{};
    if (!::GetFileInformationByHandle(handle, &file))
        return false;
    info->attributes = file.dwFileAttributes;
    info->identity.volume = file.dwVolumeSerialNumber;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 4294967298.
    info->identity.index = (quint64(file.nFileIndexHigh) << 32) | file.nFileIndexLow;
    info->size = (qint64(file.nFileSizeHigh) << 32) | file.nFileSizeLow;
    info->links = file.nNumberOfLinks;
    info->lastWrite = file.ftLastWriteTime;
    info->reparseTag = 0;
    if (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
            info->reparseTag = tag.ReparseTag;
    }
    FILE_BASIC_INFO basic{};
    // The first query does not report the change time, so it takes this second one; a failure here
    // does not fail the whole call.
    info->changeTime = ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
        ? basic.ChangeTime.QuadPart
        : 0;
    return true;
}

HANDLE openEntry(const QString& path, DWORD access, DWORD share, DWORD disposition, DWORD attributes)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened. The caller owns the handle
    // returned.
    return ::CreateFileW(systemPath(path).c_str(), access, share, nullptr, disposition,
                         attributes | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A link or a folder also comes back as a valid handle, so the caller must check info before
// reading. On failure the reason is in GetLastError.
HANDLE openFileForReading(const QString& path, DWORD share, HandleInfo* info)
{
    Handle entry(openEntry(path, GENERIC_READ, share, OPEN_EXISTING));
    if (!entry.isValid() || !handleInfo(entry.get(), info))
        return INVALID_HANDLE_VALUE;
    if (!(info->attributes & FILE_ATTRIBUTE_REPARSE_POINT) || info->isLink() || info->isFolder())
        return entry.release();
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so that the filter can supply the content. The
    // path is resolved a second time here and may lead elsewhere by now, hence the identity check
    // below.
    Handle filtered(::CreateFileW(systemPath(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    HandleInfo through;
    if (!filtered.isValid() || !handleInfo(filtered.get(), &through))
        return INVALID_HANDLE_VALUE;
    if (!(through.identity == info->identity)) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return INVALID_HANDLE_VALUE;
    }
    return filtered.release();
}

// The call runs at least once, must be repeatable and must leave its reason in GetLastError. That
// reason is set again before returning, since the deadline check may have changed it.
bool retryWhileHeld(const std::function<bool()>& call)
{
    const QDeadlineTimer deadline(HeldRetryMilliseconds);
    for (;;) {
        if (call())
            return true;
        const DWORD error = ::GetLastError();
        if (!isHeldError(error) || deadline.hasExpired()) {
            ::SetLastError(error);
            return false;
        }
        QThread::msleep(HeldRetryPause);
    }
}

bool renameOpenFile(HANDLE handle, const QString& to)
{
    const std::wstring target = systemPath(to);
    // The structure ends in a name of variable length, so the buffer is sized for the name and its
    // terminator. FileNameLength counts bytes without the terminator: a 10-character target gives
    // 20, while 22 bytes are reserved.
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (target.size() + 1) * sizeof(wchar_t);
    std::vector<std::byte> buffer(bytes);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::copy(target.cbegin(), target.cend(), rename->FileName);
    rename->FileName[target.size()] = L'\0';
    return retryWhileHeld(
        [&] { return ::SetFileInformationByHandle(handle, FileRenameInfo, rename, DWORD(bytes)) != 0; });
}

bool moveReplacing(const QString& from, const QString& to)
{
    const std::wstring source = systemPath(from);
    const std::wstring target = systemPath(to);
    return retryWhileHeld([&] {
        return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
            != 0;
    });
}

bool setAttributes(HANDLE handle, DWORD attributes)
{
    // This structure carries the file's times too; reading it first means they are written back as
    // they were.
    FILE_BASIC_INFO basic{};
    if (!::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        return false;
    // Zero would mean "leave as it is".
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool deleteEntry(const QString& path)
{
    Handle entry(openEntry(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    if (!entry.isValid())
        return false;
    HandleInfo info;
    if (!handleInfo(entry.get(), &info))
        return false;
    // The attribute belongs to the file, not to one of its names: it comes
    // off for the removal and back for the names that stay.
    const bool readOnly = (info.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    // Windows refuses to delete a file marked read-only.
    if (readOnly && !setAttributes(entry.get(), info.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    // This only marks the file; the name goes once the handles to it are closed, here when entry
    // goes out of scope.
    const bool removed = retryWhileHeld([&] {
        return ::SetFileInformationByHandle(entry.get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
    });
    // Kept because setAttributes may overwrite it, and callers read it to tell a missing entry
    // from a real failure.
    const DWORD error = ::GetLastError();
    // With two links one name survives and gets the attribute back; with one link, removed,
    // nothing is left to restore.
    if (readOnly && (!removed || info.links > 1))
        setAttributes(entry.get(), info.attributes);
    ::SetLastError(error);
    return removed;
}

int adoptHandle(HANDLE handle, int flags)
{
    // On success the descriptor owns the handle, so the caller must release its own Handle; on -1
    // the caller still owns it.
    return ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
}

} // namespace norvane::windows
