#include "platform/RegularFile.h"

#include "platform/WindowsFile.h"
#include "platform/WindowsHandle.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>

namespace norvane {

// What was opened is checked through its handle: a file on a disk, not a
// folder, a device or a pipe, of at most maxSize bytes. Links are followed,
// as on POSIX: a settings file may be a link to one elsewhere.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode, qint64 maxSize)
{
    const bool writing = (mode & QIODevice::WriteOnly) != 0;
    const DWORD access = writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    windows::Handle opened(::CreateFileW(windows::systemPath(file.fileName()).c_str(), access,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.isValid())
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(opened.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(opened.get(), &info)
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        || ((qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > maxSize)
        return false;
    const int fd = windows::adoptHandle(opened.get(), (writing ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0)
        return false;
    opened.release();
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    return true;
}

} // namespace norvane
