#include "platform/PortWrite.h"

#include <cerrno>
#include <unistd.h>

namespace norvane {

qint64 writePortNow(qintptr handle, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // QSerialPort keeps its descriptor non-blocking: a full queue refuses at once.
        const ssize_t written = ::write(static_cast<int>(handle), data + done, static_cast<size_t>(size - done));
        if (written > 0)
            done += written;
        else if (written < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return done;
}

} // namespace norvane
