#pragma once

#include <QIODevice>

class QFile;

namespace norvane {

// Opens file only as what it must be, a regular file of at most maxSize
// bytes. What was opened is checked, not what the path held a moment before,
// since the entry can be replaced in between; and the open does not block,
// as it would on a FIFO waiting for a writer or on a device.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode, qint64 maxSize);

} // namespace norvane
