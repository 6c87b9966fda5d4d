// The one place of the settings layer that calls the system directly: Qt has
// no call that changes a file's owner.
#include "settings/FileOwner.h"

#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace norvane {

void copyOwner(QFileDevice& file, const QFileInfo& from)
{
#ifdef Q_OS_UNIX
    const int fd = file.handle();
    if (fd < 0)
        return;
    if (::fchown(fd, from.ownerId(), from.groupId()) != 0) {
        const int groupOnly = ::fchown(fd, static_cast<uid_t>(-1), from.groupId());
        Q_UNUSED(groupOnly); // refused as well: the file stays this user's
    }
#else
    // Elsewhere a new file takes its folder's access rules.
    Q_UNUSED(file);
    Q_UNUSED(from);
#endif
}

} // namespace norvane
