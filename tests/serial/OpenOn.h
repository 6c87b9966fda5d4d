#pragma once

#include "serial/SerialLine.h"
#include "tests/support/DevicePty.h"

namespace norvane::test {

// Points the port's device at the pair's slave side and opens it.
inline void openOn(SerialLine& port, const DevicePty& pty)
{
    const QString path = pty.slavePath();
    port.setDeviceResolver([path](const QString&) { return path; });
    port.open();
}

} // namespace norvane::test
