#include "platform/PortWrite.h"

namespace norvane {

// QSerialPort writes overlapped on Windows, without a notifier to switch:
// every byte goes through its queue.
qint64 writePortNow(qintptr, const char*, qint64)
{
    return 0;
}

} // namespace norvane
