#include "platform/RegularFile.h"

#include <QFile>

namespace norvane {

bool openRegularFile(QFile& file, QIODevice::OpenMode mode, qint64 maxSize)
{
    Q_UNUSED(maxSize);
    return file.open(mode);
}

} // namespace norvane
