#pragma once

#include "tools/norvane-device/DeviceLink.h"

#include <QTextStream>

#include <memory>

namespace norvane::device {

// The line a command runs on, ready for the exchange: the serial device of
// --port, opened; or with --pty a pseudo-terminal of the simulator's own,
// announced on err as "pty: LINK -> /dev/pts/N", once the PC program has
// opened it. Null when there is none; *status is then the exit status and err
// has said why.
std::unique_ptr<DeviceLink> openLink(const LinkOptions &options, QTextStream &err, int *status);

} // namespace norvane::device
