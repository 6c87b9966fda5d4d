#include "app/ProgramIcon.h"

#include <QDirIterator>

// Outside any namespace, as Qt's resource registration asks.
static void registerIconImages()
{
    Q_INIT_RESOURCE(resources);
}

namespace norvane {

QIcon programIcon()
{
    registerIconImages();
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icon"), QDir::Files);
    while (sizes.hasNext())
        icon.addFile(sizes.next());
    return icon;
}

} // namespace norvane
