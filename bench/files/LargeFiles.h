#pragma once

#include "tools/norvane-device/DeviceFile.h"

#include <QList>

namespace norvane::bench {

// Two files of many slotCount, for sessions of many frames or chunks: a record
// file (kind 0x37) of PLU records and a plain file, each of `slotCount` full
// 512-byte frames and a shorter last frame, so their sizes are no multiple of
// 512. Their names have the extension 02, which the old-data check of a read
// session does not look for.
QList<device::DeviceFile> largeFiles(int slotCount);

} // namespace norvane::bench
