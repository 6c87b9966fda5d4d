#pragma once

#include "tools/norvane-device/DeviceFile.h"

#include <QList>

namespace norvane::bench {

// Many files of one slot each, for a write session whose cost is the files'
// own (the header, the end, the device's wait between files) rather than
// their chunks: each a single ETX frame of random bytes. Their names have the
// extension 02, which the old-data check of a read session does not look for.
QList<device::DeviceFile> smallFiles(int count);

} // namespace norvane::bench
