// Qt has no call that changes a file's owner.
#include "platform/FileOwner.h"

#include <QFileDevice>
#include <QFileInfo>

#include <unistd.h>

namespace norvane {

void copyOwner(QFileDevice& file, const QFileInfo& from)
{
    const int fd = file.handle();
    if (fd < 0)
        return;
    if (::fchown(fd, from.ownerId(), from.groupId()) != 0) {
        const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), from.groupId());
        Q_UNUSED(groupOnly); // refused as well: the file stays this user's
    }
}

} // namespace norvane
