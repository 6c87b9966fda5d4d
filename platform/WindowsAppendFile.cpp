/*
 * Opens a file for appending, creating it if missing, and renames such files over older ones.
 */
#include "platform/AppendFile.h"

#include "platform/WindowsFile.h"
#include "platform/WindowsHandle.h"

#include <QFile>

#include <fcntl.h>
#include <io.h>

namespace norvane {

bool openForAppending(QFile& file)
{
    // With append access alone, the system puts each write at the end. Sharing deletion lets the
    // file be renamed while it is open.
    windows::Handle opened(::CreateFileW(windows::systemPath(file.fileName()).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened.isValid())
        return false;
    const int fd = windows::adoptHandle(opened.get(), _O_WRONLY | _O_APPEND | _O_BINARY);
    if (fd < 0)
        return false;
    // From here the descriptor owns the handle; closing both would close it twice.
    opened.release();
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
        return false;
    }
    return true;
}

bool renameAppendFile(const QString& from, const QString& to)
{
    return ::MoveFileExW(windows::systemPath(from).c_str(), windows::systemPath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
}

} // namespace norvane
