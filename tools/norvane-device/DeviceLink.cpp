/*
 * Carries bytes between the device and the line, with timing taken from the line model. Sending
 * cuts a stream into pieces, waits for each piece's moment and collects input in between. Input
 * goes through collect into m_pending, with an arrival time per byte in m_arrivals; waiting,
 * counting and taking look at those times, so a byte can be held here before it counts as arrived.
 * The two lists must grow and shrink together.
 */
#include "tools/norvane-device/DeviceLink.h"

#include "tools/norvane-device/ProtocolError.h"

#include <algorithm>
#include <thread>

namespace norvane::device {

namespace {

std::chrono::nanoseconds pacedCharacterTime(const LinkOptions &options)
{
    return options.model.kind == LineKind::Whole ? std::chrono::nanoseconds{0} : options.line.characterTime();
}

} // namespace

// Rounds up, so 0.2 ms left gives 1 and a wait does not end before its deadline.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

// The model and the pacing read m_options, not the moved-from parameter, which relies on m_options
// being declared before them.
DeviceLink::DeviceLink(LinkOptions options)
    : m_options(std::move(options)), m_model(m_options.model, m_options.line),
      m_pacing(pacedCharacterTime(m_options))
{
}

DeviceLink::~DeviceLink() = default;

void DeviceLink::sendBackToBack(const QList<QByteArray> &messages)
{
    // A paced line carries the messages as one stream; Whole writes each.
    const QList<QByteArray> streams =
        m_model.kind() == LineKind::Whole ? messages : QList<QByteArray>{messages.join()};
    for (const QByteArray &stream : streams) {
        const LinePlan plan = m_model.cut(int(stream.size()));
        const Clock::time_point start = Clock::now();
        for (const LinePiece &piece : plan.pieces) {
            // Each moment is counted from the start of the stream, so one late piece does not push
            // back the ones after it.
            std::this_thread::sleep_until(start + piece.at);
            // What the PC sent meanwhile is stamped when it is read: take it
            // before each piece, so that an answer to part of the message
            // shows as read before the message's end.
            collect(0);
            write(stream.constData() + piece.offset, piece.length);
        }
        m_handOverDelays += plan.handOverDelay();
        m_linePauses += plan.pauses;
        m_bytesSent += stream.size();
    }
    m_lastSent = Clock::now();
}

// With 1 ms per character and the last piece handed over at 10 ms, an arrival at 10.5 ms throws,
// while one at 11 ms passes.
void DeviceLink::checkNotEarly(Clock::time_point answerArrival, const QString &what) const
{
    // Paced, a byte arrives one character time after the PC wrote it.
    if (answerArrival - m_pacing.characterTime() < m_lastSent)
        throw ProtocolError(QStringLiteral("the PC answered %1 before the line had handed all of it over: "
                                           "it acted on part of it").arg(what));
}

// Leaves the byte in place for take. A byte due after the deadline gives nothing now but stays
// queued for a later call.
std::optional<Clock::time_point> DeviceLink::waitForByte(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (!m_arrivals.isEmpty()) {
            const Clock::time_point arrival = m_arrivals.first();
            std::this_thread::sleep_until(std::min(arrival, deadline));
            if (arrival > deadline)
                return std::nullopt;
            return arrival;
        }
        const int left = remainingMs(deadline);
        collect(left);
        // Checked after collecting, so a timeout of zero still looks once, and bytes found on the
        // last try get another pass through the loop.
        if (m_arrivals.isEmpty() && left == 0)
            return std::nullopt;
    }
}

std::optional<Clock::time_point> DeviceLink::waitForByteOrEnd(std::chrono::milliseconds timeout)
{
    try {
        return waitForByte(timeout);
    } catch (const ProtocolError &) {
        return std::nullopt;
    }
}

qint64 DeviceLink::available()
{
    collect(0);
    return arrivedBy(Clock::now());
}

QByteArray DeviceLink::take(qint64 maxBytes)
{
    collect(0);
    const qint64 count = std::min(maxBytes, arrivedBy(Clock::now()));
    const QByteArray bytes = m_pending.left(count);
    m_pending.remove(0, count);
    // Removed by the same count as the bytes, or later bytes would get the wrong arrival times.
    m_arrivals.remove(0, count);
    m_bytesReceived += count;
    return bytes;
}

void DeviceLink::collect(int milliseconds)
{
    try {
        waitForInput(milliseconds);
    } catch (const ProtocolError &) {
        // Bytes that came before the line went are taken first.
        if (!m_pending.isEmpty())
            return;
        throw;
    }
    const qint64 count = buffered();
    if (count == 0)
        return;
    const QByteArray bytes = read(count);
    const Clock::time_point readAt = Clock::now();
    m_pending += bytes;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_arrivals.append(m_pacing.arrive(readAt));
}

// The binary search needs m_arrivals in ascending order. An arrival exactly at moment counts: of
// 1, 2 and 4 ms, two have arrived by 2 ms.
qint64 DeviceLink::arrivedBy(Clock::time_point moment) const
{
    const auto firstLater = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), moment);
    return qint64(firstLater - m_arrivals.begin());
}

} // namespace norvane::device
