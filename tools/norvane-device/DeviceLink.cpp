#include "tools/norvane-device/DeviceLink.h"

#include "tools/norvane-device/SendPlan.h"

#include <thread>

namespace norvane::device {

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

DeviceLink::DeviceLink(LinkOptions options) : m_options(std::move(options)) {}

DeviceLink::~DeviceLink() = default;

void DeviceLink::send(const QByteArray &message, const QList<int> &recognised)
{
    const std::chrono::nanoseconds characterTime =
        m_options.bytePace ? m_options.line.characterTime() : std::chrono::nanoseconds{0};
    const QList<PacedWrite> writes =
        planWrites(int(message.size()), recognised, m_options.pieces, characterTime);
    const Clock::time_point start = Clock::now();
    for (const PacedWrite &paced : writes) {
        std::this_thread::sleep_until(start + paced.at);
        write(message.constData() + paced.offset, paced.length);
    }
    m_lastSent = Clock::now();
    m_bytesSent += message.size();
}

std::optional<Clock::time_point> DeviceLink::waitForByte(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (buffered() == 0) {
        const int left = remainingMs(deadline);
        if (left == 0)
            return std::nullopt;
        waitForInput(left);
    }
    return Clock::now();
}

QByteArray DeviceLink::take(qint64 maxBytes)
{
    const QByteArray bytes = read(maxBytes);
    m_bytesReceived += bytes.size();
    return bytes;
}

} // namespace norvane::device
