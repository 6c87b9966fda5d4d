#pragma once

#include <QString>

namespace norvane {

// The device opened for a port name such as "COM1" when nothing else is
// configured for it: /dev/ttyS0 for "COM1" on Linux, the name itself on Windows.
QString defaultDevicePath(const QString& deviceName);

} // namespace norvane
