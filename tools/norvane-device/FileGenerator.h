#pragma once

#include "tools/norvane-device/DeviceFile.h"

#include <QList>

namespace norvane::device {

// A deterministic set of count device files for a seed. The files take five
// shapes in turn, so any five consecutive files hold: a record file (kind
// 0x37, PLU records, a few non-PLU ones) whose first frame is short and whose
// ETX frame leaves its last slot partial; a plain file ending with a six-byte
// message; a plain file of full 512-byte frames only (its size a multiple of
// 512); a record file ending with a six-byte message; and a file of a single
// message (a lone six-byte message or one short ETX frame, by the seed).
// Names are distinct; frame bodies hold every byte value, control bytes too.
QList<DeviceFile> generateFiles(int count, quint32 seed);

} // namespace norvane::device
