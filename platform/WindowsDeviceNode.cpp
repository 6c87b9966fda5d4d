// A port's name as Windows knows it: a COM name is a device of the object
// manager, looked up without opening it (an open raises DTR and RTS).
#include "platform/DeviceNode.h"

#include "platform/SystemErrorText.h"
#include "platform/WindowsFile.h"

#include <QDir>

#include <qt_windows.h>

namespace norvane {

DeviceNode inspectDeviceNode(const QString& path)
{
    DeviceNode node;
    QString name = QDir::toNativeSeparators(path);
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name.remove(0, 4);
    // A path names a file or a folder, never a port.
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))) {
        const DWORD attributes = ::GetFileAttributesW(windows::systemPath(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            node.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? DeviceNode::Kind::Folder : DeviceNode::Kind::File;
        return node;
    }
    wchar_t target[1024];
    if (::QueryDosDeviceW(reinterpret_cast<const wchar_t*>(name.utf16()), target, DWORD(std::size(target)))) {
        node.kind = DeviceNode::Kind::CharDevice;
        return node;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
        node.kind = DeviceNode::Kind::Unreadable;
        node.errorText = systemErrorText(int(error));
    }
    return node;
}

} // namespace norvane
