/*
 * Wraps a serial device's descriptor for a single-threaded poll loop. After open has set the line
 * up, receive and sendAll work without blocking in read or write and do their waiting in poll; the
 * destructor closes the descriptor.
 */
#include "bench/baseline/RawLine.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace norvane::bench {

RawLine::~RawLine()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawLine::open(const std::string& path, std::string* error)
{
    // O_NOCTTY keeps the device from becoming the process's controlling terminal.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    termios line{};
    if (tcgetattr(m_fd, &line) != 0) {
        *error = path + " is not a serial device: " + std::strerror(errno);
        return false;
    }
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    // CLOCAL ignores the modem control lines; CREAD enables the receiver.
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    cfsetispeed(&line, B19200);
    cfsetospeed(&line, B19200);
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    tcsetattr(m_fd, TCSANOW, &line);
    return true;
}

std::string RawLine::receive(int timeoutMs, bool* hungUp)
{
    std::string bytes;
    pollfd entry{m_fd, POLLIN, 0};
    // A timeout returns no bytes and leaves hungUp as it was.
    if (::poll(&entry, 1, timeoutMs) <= 0)
        return bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Raw mode without a minimum count reads 0 when nothing waits; EIO
        // says the far end has closed.
        if (n < 0 && errno != EAGAIN)
            *hungUp = true;
        break;
    }
    // When poll reports a hang-up along with bytes, the bytes are returned first and a later call
    // reports it.
    if ((entry.revents & (POLLHUP | POLLERR)) != 0 && bytes.empty())
        *hungUp = true;
    return bytes;
}

bool RawLine::sendAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // The output buffer is full. The 5 seconds apply to each wait, not to the whole transfer,
        // and a failure may come after part of the data has gone.
        pollfd entry{m_fd, POLLOUT, 0};
        if (::poll(&entry, 1, 5000) <= 0)
            return false;
    }
    return true;
}

} // namespace norvane::bench
