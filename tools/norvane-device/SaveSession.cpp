/*
 * Plays the device's side of a save over a DeviceLink and records what the PC answers. Control
 * runs from the wake-up block through headers and messages to the closing EOT; a message goes out
 * whole, and a NAK with no ACK behind it makes it go out again. Two options disturb this path: one
 * drops a byte from a chosen message, the other stops after a chosen frame and measures the PC's
 * time-out. The free functions at the end work out beforehand what these options mean for given
 * files, so their counting has to match that of the session.
 */
#include "tools/norvane-device/SaveSession.h"

#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/HexText.h"
#include "tools/norvane-device/ProtocolError.h"

namespace norvane::device {

namespace {

// After the EOT the PC must stay quiet; listen this much longer than the
// widest NAK spacing seen to be sure no further tick follows.
constexpr std::chrono::milliseconds MinQuietAfterEot{100};

// Whatever is not a six-byte message counts as a frame. The session and the two silentAfter
// functions share this test, which keeps their frame numbers equal.
bool isFrame(const QByteArray &message)
{
    return !isSixByteMessage(message);
}

} // namespace

// The link is held by reference and must outlive the session. The progress function is called
// without a check, so it must not be empty.
SaveSession::SaveSession(DeviceLink &link, QList<DeviceFile> files, SaveOptions options,
                         Progress progress)
    : m_link(link), m_files(std::move(files)), m_options(options), m_progress(std::move(progress))
{
}

void SaveSession::run()
{
    const Clock::time_point start = Clock::now();
    const auto finish = [&] { m_report.elapsed = Clock::now() - start; };
    try {
        wakeUp(m_link, m_options.wakeUp, m_options.answerTimeout, m_report);
        // No time-out can be running yet, so a NAK here ends the session.
        awaitAck(false, QStringLiteral("the wake-up block"));
        ++m_report.messages;
        int frames = 0;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const DeviceFile &file = m_files[i];
            const QString name = file.fileName();
            m_progress(QStringLiteral("save: [%1/%2] %3, %4 messages")
                           .arg(i + 1).arg(m_files.size()).arg(name).arg(file.messages.size()));
            exchange(fileHeader(file.name), false, QStringLiteral("the file header of %1").arg(name));
            for (qsizetype j = 0; j < file.messages.size(); ++j) {
                const QByteArray &message = file.messages[j];
                // The PC's time-out runs only after a frame that is not a
                // file's last, so only then may a NAK come.
                exchange(message, j > 0, QStringLiteral("message %1 of %2").arg(j + 1).arg(name));
                // A frame is counted once it has been acknowledged, however often it was sent, and
                // the count runs on across files. It starts at 1, so a silentAfter of 0 never
                // matches. Leaving here skips the closing EOT and does not count the current file
                // in files.
                if (isFrame(message) && ++frames == m_options.silentAfter) {
                    observeTimeout();
                    finish();
                    return;
                }
            }
            ++m_report.files;
        }
        // A file's last message arms no time-out, so even a NAK waiting here is an error. The EOT
        // is counted as a message, but no answer is awaited.
        discardEarlyNaks(false, QStringLiteral("the closing EOT"));
        m_link.send(QByteArray(1, control::EOT));
        ++m_report.messages;
    } catch (const ProtocolError &) {
        // Sets the elapsed time before passing the error on, so that report() is usable after a
        // failed exchange too.
        finish();
        throw;
    }
    finish();
}

void SaveSession::exchange(const QByteArray &message, bool nakAllowed, const QString &what)
{
    int attempt = 0;
    // messages holds the count already acknowledged, so the one now going out has the next number:
    // after the wake-up block, the first file header is message 2.
    if (m_options.lostByte.message == m_report.messages + 1) {
        // The PC's time-out may ask for a message it never got whole.
        nakAllowed = true;
        loseByte(message, what);
        // The damaged sending takes the place of attempt 0, so the first whole one already counts
        // as a resend.
        attempt = 1;
    }
    for (;; ++attempt) {
        discardEarlyNaks(nakAllowed, what);
        m_link.send(message);
        if (attempt > 0)
            ++m_report.resends;
        if (awaitAck(nakAllowed, what)) {
            ++m_report.messages;
            return;
        }
        // Attempts run from 0 to MaxResends: with 20, a message goes out up to 21 times before the
        // session gives up.
        if (attempt == MaxResends)
            throw ProtocolError(QStringLiteral("%1 was asked for again %2 times; giving up")
                                    .arg(what).arg(MaxResends + 1));
    }
}

void SaveSession::loseByte(const QByteArray &message, const QString &what)
{
    discardEarlyNaks(true, what);
    QByteArray damaged = message;
    // Bytes are numbered from 1, positions from 0: byte 3 is removed at position 2.
    damaged.remove(m_options.lostByte.byte - 1, 1);
    m_link.send(damaged);
    m_progress(QStringLiteral("save: %1 sent without its byte %2").arg(what).arg(m_options.lostByte.byte));
    std::optional<Clock::time_point> arrival = m_link.waitForByte(m_options.lostByte.wait);
    if (!arrival)
        m_report.deviceWaits += m_options.lostByte.wait;
    // Each NAK starts a new settling wait, and the method returns when one passes without a byte.
    // Only the wait that ran out is added to deviceWaits.
    while (arrival) {
        const char answer = m_link.take(1).at(0);
        if (answer == control::ACK)
            throw ProtocolError(QStringLiteral("the PC acknowledged %1 with its byte %2 lost on the line")
                                    .arg(what).arg(m_options.lostByte.byte));
        if (answer == control::EOT)
            throw ProtocolError(QStringLiteral("the PC ended the transfer with EOT in answer to %1 with a byte lost")
                                    .arg(what));
        if (answer != control::NAK)
            throw ProtocolError(QStringLiteral("unexpected answer %1 to %2 with a byte lost").arg(namedByte(answer), what));
        ++m_report.naks;
        arrival = m_link.waitForByte(NakSettle);
        if (!arrival)
            m_report.deviceWaits += NakSettle;
    }
}

// Returns true on ACK and false when a NAK was followed by silence for NakSettle; anything else
// throws. With a NAK after 50 ms and an ACK 70 ms later the result is true: the NAK is counted,
// but nothing is sent again.
bool SaveSession::awaitAck(bool nakAllowed, const QString &what)
{
    std::optional<Clock::time_point> arrival = m_link.waitForByte(m_options.answerTimeout);
    if (!arrival)
        throw ProtocolError(QStringLiteral("no answer to %1 within %2 ms")
                                .arg(what).arg(m_options.answerTimeout.count()));
    for (;;) {
        const char answer = m_link.take(1).at(0);
        if (answer == control::ACK) {
            m_link.checkNotEarly(*arrival, what);
            // Measured from the last sending to the ACK itself, so a NAK in between lengthens the
            // turnaround.
            m_report.turnaround.add(*arrival - m_link.lastSent());
            m_lastAck = *arrival;
            return true;
        }
        if (answer == control::EOT)
            throw ProtocolError(QStringLiteral("the PC ended the transfer with EOT in answer to %1 (after %2 NAKs in all)")
                                    .arg(what).arg(m_report.naks));
        if (answer != control::NAK)
            throw ProtocolError(QStringLiteral("unexpected answer %1 to %2").arg(namedByte(answer), what));
        if (!nakAllowed)
            throw ProtocolError(QStringLiteral("unexpected NAK in answer to %1: the PC's time-out cannot run there")
                                    .arg(what));
        ++m_report.naks;
        arrival = m_link.waitForByte(NakSettle);
        if (!arrival) {
            m_report.deviceWaits += NakSettle;
            return false;
        }
    }
}

void SaveSession::discardEarlyNaks(bool nakAllowed, const QString &what)
{
    // A NAK that came before the message went out refers to none of it.
    while (m_link.available() > 0) {
        const char early = m_link.take(1).at(0);
        if (early == control::NAK && nakAllowed) {
            ++m_report.naks;
            continue;
        }
        throw ProtocolError(QStringLiteral("unexpected byte %1 from the PC before %2").arg(namedByte(early), what));
    }
}

// Measures each byte from the one before it, the first from the last ACK. With NAKs 1000, 2100 and
// 3000 ms after that ACK, firstNak is 1000 ms and the spacings are 1100 and 900 ms. Silence for
// answerTimeout, an EOT or any other byte ends the loop.
void SaveSession::observeTimeout()
{
    TimeoutObservation seen;
    Clock::time_point last = m_lastAck;
    for (;;) {
        const std::optional<Clock::time_point> arrival = m_link.waitForByte(m_options.answerTimeout);
        if (!arrival)
            break;
        const char byte = m_link.take(1).at(0);
        const std::chrono::nanoseconds since = *arrival - last;
        last = *arrival;
        if (byte == control::NAK) {
            ++seen.naks;
            ++m_report.naks;
            if (seen.naks == 1) {
                seen.firstNak = since;
            } else {
                // The second NAK gives the first spacing and sets the minimum outright, as the
                // initial 0 would otherwise win every comparison.
                seen.minNakSpacing = seen.naks == 2 ? since : std::min(seen.minNakSpacing, since);
                seen.maxNakSpacing = std::max(seen.maxNakSpacing, since);
            }
            continue;
        }
        if (byte == control::EOT) {
            seen.eot = true;
            seen.eotAfterLastNak = since;
        } else {
            seen.unexpected = byte;
        }
        break;
    }
    // Listens for one and a half times the longest interval seen: 1100 ms gives 1650 ms, while 40
    // ms gives 60 and is raised to 100. Bytes that do come start the wait afresh.
    if (seen.eot) {
        const auto quiet = std::max<std::chrono::milliseconds>(
            MinQuietAfterEot,
            std::chrono::ceil<std::chrono::milliseconds>(std::max(seen.maxNakSpacing, seen.firstNak) * 3 / 2));
        // A PC that has given up may close its port: nothing more can come.
        while (m_link.waitForByteOrEnd(quiet))
            seen.bytesAfterEot += int(m_link.take(m_link.available()).size());
    }
    m_timeout = seen;
}

// Counts frames as run() does. With two frames in the first file and three in the second,
// silentAfter 4 gives the first file whole and the second with two frames, plus any six-byte
// messages before the cut.
QList<DeviceFile> filesStoredUpTo(const QList<DeviceFile> &files, int silentAfter)
{
    if (silentAfter <= 0)
        return files;
    QList<DeviceFile> stored;
    int frames = 0;
    for (const DeviceFile &file : files) {
        DeviceFile part{file.name, {}};
        for (const QByteArray &message : file.messages) {
            part.messages.append(message);
            if (isFrame(message) && ++frames == silentAfter) {
                stored.append(part);
                return stored;
            }
        }
        stored.append(part);
    }
    return stored;
}

QString silentAfterProblem(const QList<DeviceFile> &files, int silentAfter)
{
    int frames = 0;
    for (const DeviceFile &file : files) {
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            // The order matters: a six-byte message is passed over before the counter moves.
            if (!isFrame(file.messages[j]) || ++frames != silentAfter)
                continue;
            if (j == file.messages.size() - 1)
                return QStringLiteral("frame %1 is the last of %2, so the PC arms no time-out after it")
                    .arg(silentAfter).arg(file.fileName());
            return {};
        }
    }
    return QStringLiteral("the files hold only %1 frames").arg(frames);
}

// Follows the numbering of exchange(): with two messages in the first file, its header is 2, its
// messages are 3 and 4, and the next header is 5.
QString lostByteProblem(const QList<DeviceFile> &files, const LostByte &lost)
{
    // The wake-up block, then each file's header and messages.
    int number = 1;
    for (const DeviceFile &file : files) {
        if (++number == lost.message)
            return lost.byte <= FileHeaderLength
                ? QString()
                : QStringLiteral("message %1 is the file header of %2, %3 bytes")
                      .arg(lost.message).arg(file.fileName()).arg(FileHeaderLength);
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            if (++number != lost.message)
                continue;
            const qsizetype size = file.messages[j].size();
            return lost.byte <= size ? QString()
                                     : QStringLiteral("message %1, message %2 of %3, has %4 bytes")
                                           .arg(lost.message).arg(j + 1).arg(file.fileName()).arg(size);
        }
    }
    // The closing EOT is not in this number, since it gets no answer.
    return QStringLiteral("the session has only %1 messages the PC answers").arg(number);
}

} // namespace norvane::device
