#include "platform/FileOwner.h"

#include <QFileDevice>
#include <QFileInfo>

namespace norvane {

// A new file takes its folder's access rules.
void copyOwner(QFileDevice& file, const QFileInfo& from)
{
    Q_UNUSED(file);
    Q_UNUSED(from);
}

} // namespace norvane
