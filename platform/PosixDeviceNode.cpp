/*
 * Describes what a path leads to from a single stat, so kind, permissions, owner and device number
 * belong to one moment. Symbolic links are followed: a link to a device reports the device.
 */
#include "platform/DeviceNode.h"

#include "platform/SystemErrorText.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace norvane {

DeviceNode inspectDeviceNode(const QString& path)
{
    DeviceNode node;
    struct stat entry {};
    if (::stat(QFile::encodeName(path).constData(), &entry) != 0) {
        const int error = errno;
        // A missing entry leaves the node as constructed; other errors make it Unreadable.
        if (error != ENOENT && error != ENOTDIR) {
            node.kind = DeviceNode::Kind::Unreadable;
            node.errorText = systemErrorText(error);
        }
        return node;
    }
    if (S_ISCHR(entry.st_mode))
        node.kind = DeviceNode::Kind::CharDevice;
    else if (S_ISREG(entry.st_mode))
        node.kind = DeviceNode::Kind::File;
    else if (S_ISDIR(entry.st_mode))
        node.kind = DeviceNode::Kind::Folder;
    else
        node.kind = DeviceNode::Kind::Other;
    // Keeps the rwx bits: mode 020660 gives 0660.
    node.permissions = int(entry.st_mode & 0777);
    node.owner = entry.st_uid;
    node.group = entry.st_gid;
    node.device = entry.st_rdev;
    return node;
}

} // namespace norvane
