/*
 * Plays the device's side of reading files back from the PC, in strict turns: send something, then
 * wait for the answer and take it from the link. For each name a header goes out, its reply is
 * checked, and chunks are requested until a short one ends the file. The answer to that last chunk
 * stays open and travels with the next header or the end. Counts, turnarounds and waits gather in
 * one report, which can still be read after a failure, as can the files completed before it.
 */
#include "tools/norvane-device/LoadSession.h"

#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/HexText.h"
#include "tools/norvane-device/ProtocolError.h"
#include "tools/norvane-device/SlotLayout.h"

namespace norvane::device {

LoadSession::LoadSession(DeviceLink &link, QStringList names, LoadOptions options, Progress progress)
    : m_link(link), m_names(std::move(names)), m_options(options), m_progress(std::move(progress))
{
}

void LoadSession::run()
{
    const Clock::time_point start = Clock::now();
    const auto finish = [&] { m_report.elapsed = Clock::now() - start; };
    try {
        wakeUp(m_link, m_options.wakeUp, m_options.answerTimeout, m_report);
        ++m_report.messages;
        expectAck(QStringLiteral("the wake-up block"));
        // After a file's last chunk the PC waits for the answer to that chunk
        // together with the next header or the end.
        bool afterLastChunk = false;
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            const QString &name = m_names[i];
            const QString what = QStringLiteral("the file header of %1").arg(name);
            const QByteArray header = fileHeader(*parseDataFileName(name));
            if (afterLastChunk && m_options.headerWait.count() > 0) {
                // The answer byte alone, as a device does that looks for its
                // next file meanwhile; what the PC sends before the header is
                // refused by send.
                m_link.send(QByteArray(1, control::ACK));
                m_link.waitForByte(m_options.headerWait);
                // Had a byte cut the wait short, send() below would throw, so a session that goes
                // on has waited in full.
                m_report.deviceWaits += m_options.headerWait;
                send(header, what);
            } else if (afterLastChunk) {
                // Answer byte and header count as one message. In the branch above the lone answer
                // byte goes straight to the link and is not counted, so both ways give the same
                // total.
                send(control::ACK + header, what);
            } else {
                send(header, what);
            }
            awaitAnswer(what);
            // One byte decides: EOT is the whole answer for a file that is not present, anything
            // else must begin a full header reply.
            const QByteArray first = m_link.take(1);
            if (first.at(0) == control::EOT) {
                m_missing.append(name);
                // Without chunks there is no answer left open, so the next header goes out bare
                // and the end is a single EOT.
                afterLastChunk = false;
                m_progress(QStringLiteral("load: [%1/%2] %3 not present").arg(i + 1).arg(m_names.size()).arg(name));
                continue;
            }
            const QByteArray reply = first + readExactly(HeaderReplyLength - 1, what);
            const QByteArray expected = expectedHeaderReply(header);
            if (reply != expected)
                throw ProtocolError(QStringLiteral("wrong header reply for %1: %2, expected %3")
                                        .arg(name, hexBytes(reply), hexBytes(expected)));
            const QByteArray content = receiveChunks(name);
            m_received.append(LoadedFile{name, content});
            ++m_report.files;
            afterLastChunk = true;
            m_progress(QStringLiteral("load: [%1/%2] %3, %4 bytes")
                           .arg(i + 1).arg(m_names.size()).arg(name).arg(content.size()));
        }
        // With an empty list of names the flag is still false, and the session closes with the
        // single EOT.
        if (afterLastChunk) {
            send(QByteArray(1, control::ACK) + control::EOT, QStringLiteral("the end of the transfer"));
            expectAck(QStringLiteral("the end of the transfer"));
        } else {
            send(QByteArray(1, control::EOT), QStringLiteral("the closing EOT"));
            // Nothing answers the closing EOT; anything that comes is wrong.
            // The PC may close its port now: its session is over.
            if (m_link.waitForByteOrEnd(m_options.endWait))
                throw ProtocolError(QStringLiteral("unexpected bytes from the PC after the closing EOT: %1")
                                        .arg(hexBytes(m_link.take(m_link.available()))));
            m_report.deviceWaits += m_options.endWait;
        }
    } catch (const ProtocolError &) {
        // A session that fails with a ProtocolError reports its duration too.
        finish();
        throw;
    }
    finish();
}

void LoadSession::send(const QByteArray &message, const QString &what)
{
    // The device speaks only when the PC is silent: leftover bytes mean the two sides are out of
    // step. All of them are taken, but the text shows at most 16.
    if (m_link.available() > 0)
        throw ProtocolError(QStringLiteral("unexpected bytes from the PC before %1: %2")
                                .arg(what, hexBytes(m_link.take(m_link.available()).left(16))));
    m_link.send(message);
    ++m_report.messages;
}

Clock::time_point LoadSession::awaitAnswer(const QString &what)
{
    // Only waits and measures; the byte stays in the link, and the caller has to take it.
    const std::optional<Clock::time_point> arrival = m_link.waitForByte(m_options.answerTimeout);
    if (!arrival)
        throw ProtocolError(QStringLiteral("no answer to %1 within %2 ms")
                                .arg(what).arg(m_options.answerTimeout.count()));
    m_link.checkNotEarly(*arrival, what);
    m_report.turnaround.add(*arrival - m_link.lastSent());
    return *arrival;
}

QByteArray LoadSession::readExactly(qsizetype count, const QString &what)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        // The timeout starts anew with each wait, so it limits a gap and not the whole reply. The
        // text adds one to the count because run() has already taken the first byte.
        if (!m_link.waitForByte(m_options.answerTimeout))
            throw ProtocolError(QStringLiteral("the answer to %1 stopped after %2 bytes")
                                    .arg(what).arg(bytes.size() + 1));
        bytes += m_link.take(count - bytes.size());
    }
    return bytes;
}

void LoadSession::expectAck(const QString &what)
{
    awaitAnswer(what);
    const char answer = m_link.take(1).at(0);
    if (answer != control::ACK)
        throw ProtocolError(QStringLiteral("unexpected answer %1 to %2").arg(namedByte(answer), what));
}

QByteArray LoadSession::receiveChunks(const QString &name)
{
    QByteArray content;
    // With slots of 512 bytes, a file of 1300 bytes comes as 512, 512 and 276; one of 1024 takes a
    // third request, answered by silence. The last chunk is not acknowledged here, run() does
    // that.
    for (int slot = 0;; ++slot) {
        send(QByteArray(1, control::ACK), QStringLiteral("the request for chunk %1 of %2").arg(slot).arg(name));
        const QByteArray chunk = readChunk();
        content += chunk;
        if (chunk.size() < SlotSize)
            return content;
    }
}

QByteArray LoadSession::readChunk()
{
    const std::optional<Clock::time_point> arrival = byteWithinEndWait();
    // Silence is a valid answer here, an empty chunk. It has no arrival time, so no turnaround is
    // recorded.
    if (!arrival)
        return {};
    m_report.turnaround.add(*arrival - m_link.lastSent());
    QByteArray chunk = m_link.take(SlotSize);
    // The size is tested first, so a full chunk costs no end-wait; a shorter one is complete only
    // when the wait runs out.
    while (chunk.size() < SlotSize && byteWithinEndWait())
        chunk += m_link.take(SlotSize - chunk.size());
    return chunk;
}

std::optional<Clock::time_point> LoadSession::byteWithinEndWait()
{
    const std::optional<Clock::time_point> arrival = m_link.waitForByte(m_options.endWait);
    if (!arrival)
        m_report.deviceWaits += m_options.endWait;
    return arrival;
}

} // namespace norvane::device
