#include "tools/norvane-device/PtyLink.h"

#include "tools/norvane-device/ProtocolError.h"

#include <algorithm>
#include <thread>

namespace norvane::device {

namespace {

// How often the link looks whether the PC has opened or closed its port.
constexpr std::chrono::milliseconds PortCheckInterval{10};
// A written byte takes a moment to reach the slave's input queue, where the
// count of bytes the PC has not read yet first sees it.
constexpr std::chrono::milliseconds ReachSlave{50};
// The PC's last bytes take as long the other way, while its close of the
// port shows at once.
constexpr std::chrono::milliseconds ReachMaster{50};
// The program may hold the device's last message until the line has stayed
// quiet for its settle time (at most 500 ms); closing the master before then
// would show it a lost line instead. A real line stays joined.
constexpr std::chrono::milliseconds ClosingQuiet{600};

} // namespace

PtyLink::PtyLink(LinkOptions options) : DeviceLink(std::move(options)) {}

PtyLink::~PtyLink()
{
    close();
}

PtyMaster::Made PtyLink::make(QString *error)
{
    return m_pty.make(options().ptyLink, error);
}

bool PtyLink::waitForOpen(std::optional<std::chrono::milliseconds> limit)
{
    const Clock::time_point start = Clock::now();
    while (!m_pty.slaveInUse()) {
        if (limit && Clock::now() - start >= *limit)
            return false;
        std::this_thread::sleep_for(PortCheckInterval);
    }
    return true;
}

void PtyLink::close()
{
    if (m_pty.slaveInUse()) {
        std::this_thread::sleep_until(m_lastWrite + ReachSlave);
        const Clock::time_point deadline = Clock::now() + WriteTimeout;
        while (m_pty.slaveInUse() && m_pty.unreadBySlave() > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(PortCheckInterval);
        while (m_pty.slaveInUse() && Clock::now() < m_lastWrite + ClosingQuiet)
            std::this_thread::sleep_for(PortCheckInterval);
    }
    m_pty.close();
}

void PtyLink::write(const char *data, qint64 size)
{
    throwIfPcClosed();
    QString error;
    if (!m_pty.send(data, size, int(WriteTimeout.count()), &error))
        throw ProtocolError(QStringLiteral("lost the line: %1").arg(error));
    m_lastWrite = Clock::now();
}

void PtyLink::waitForInput(int milliseconds)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const int left = remainingMs(deadline);
        receive(std::min(left, int(PortCheckInterval.count())));
        if (!m_received.isEmpty())
            return;
        // What the PC sent before it closed the port is taken first.
        if (!m_pty.slaveInUse()) {
            receive(int(ReachMaster.count()));
            if (!m_received.isEmpty())
                return;
            throwIfPcClosed();
        }
        if (left == 0)
            return;
    }
}

qint64 PtyLink::buffered()
{
    receive(0);
    return m_received.size();
}

QByteArray PtyLink::read(qint64 maxBytes)
{
    const QByteArray bytes = m_received.left(maxBytes);
    m_received.remove(0, bytes.size());
    return bytes;
}

void PtyLink::throwIfPcClosed()
{
    if (!m_pty.slaveInUse())
        throw ProtocolError(QStringLiteral("lost the line: the PC closed the port"));
}

void PtyLink::receive(int milliseconds)
{
    QString error;
    if (m_pty.receive(&m_received, milliseconds, &error) < 0)
        throw ProtocolError(QStringLiteral("lost the line: %1").arg(error));
}

} // namespace norvane::device
