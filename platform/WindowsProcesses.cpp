/*
 * Answers questions about a process from its pid, opening it for the length of one call and
 * keeping nothing between calls. The limited query right is enough for both the exit code and the
 * image name.
 */
#include "platform/Processes.h"

#include "platform/WindowsHandle.h"

#include <QFileInfo>

namespace norvane {

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    const windows::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid)));
    if (!process.isValid())
        // Another user's process is there all the same.
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    DWORD status = 0;
    // An ended process can still be opened while someone holds a handle to it, so opening alone
    // does not prove that it runs.
    return ::GetExitCodeProcess(process.get(), &status) && status == STILL_ACTIVE;
}

QString processCommand(qint64 pid)
{
    const windows::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid)));
    if (!process.isValid())
        return {};
    wchar_t image[MAX_PATH * 4];
    DWORD length = DWORD(std::size(image));
    // length goes in as the room in image and comes back as the number of characters written.
    if (!::QueryFullProcessImageNameW(process.get(), 0, image, &length))
        return {};
    return QFileInfo(QString::fromWCharArray(image, int(length))).fileName();
}

// Windows names no process that holds a port.
QList<qint64> processesWithDeviceOpen(quint64 device)
{
    Q_UNUSED(device);
    return {};
}

} // namespace norvane
