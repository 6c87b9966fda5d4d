#pragma once

#include "tools/norvane-device/DeviceFile.h"
#include "tools/norvane-device/DeviceLink.h"
#include "tools/norvane-device/SessionReport.h"
#include "tools/norvane-device/WakeUp.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace norvane::device {

// How long the device waits after a NAK for the ACK that may still follow
// it: the PC's time-out can fire while the whole message already waits in
// its port, and then the message is taken after all. Well under the PC's
// one-second time-out, so a real repeat still comes in time.
inline constexpr std::chrono::milliseconds NakSettle{200};
// Repeats of one message before the device gives up on its own.
inline constexpr int MaxResends = 20;
// The PC's time-out asks this many times before it gives up with EOT.
inline constexpr int ExpectedNaks = 10;

// A byte the line loses: message `message` of the session goes out without
// its byte `byte` (from 1), and when no answer has come within wait (or a NAK
// came and no ACK behind it) the whole message goes again. Messages count as
// the summary counts them: the wake-up block is 1, then each file header,
// frame and six-byte message; repeats do not count.
struct LostByte {
    int message = 0; // 0: none is lost
    int byte = 0;
    std::chrono::milliseconds wait{1000};
};

struct SaveOptions {
    std::chrono::milliseconds answerTimeout{15000};
    // Fall silent after this frame of the session (counted from 1 over all
    // files); 0 never.
    int silentAfter = 0;
    WakeUpOptions wakeUp;
    LostByte lostByte;
};

// What the device saw of the PC's time-out while it stayed silent.
struct TimeoutObservation {
    int naks = 0;
    bool eot = false;
    int bytesAfterEot = 0;
    std::optional<char> unexpected; // a byte that was neither NAK nor EOT
    std::chrono::nanoseconds firstNak{0};      // after the ACK of the last frame sent
    std::chrono::nanoseconds minNakSpacing{0}; // between two NAKs
    std::chrono::nanoseconds maxNakSpacing{0};
    std::chrono::nanoseconds eotAfterLastNak{0};

    bool asExpected() const { return naks == ExpectedNaks && eot && bytesAfterEot == 0 && !unexpected; }
};

// The device's side of saving its files to the PC: wake-up block, then per
// file its header and messages, each answered with ACK before the next goes
// out, a message sent again after a NAK, and a closing EOT.
class SaveSession {
public:
    using Progress = std::function<void(const QString &line)>;

    SaveSession(DeviceLink &link, QList<DeviceFile> files, SaveOptions options, Progress progress);

    // Throws ProtocolError when the exchange cannot go on.
    void run();

    const SessionReport &report() const { return m_report; }
    const std::optional<TimeoutObservation> &timeoutObservation() const { return m_timeout; }

private:
    void exchange(const QByteArray &message, bool nakAllowed, const QString &what);
    // Sends message without the lost byte and waits for the PC to ask for it
    // again or to stay quiet; an ACK to it is a protocol failure.
    void loseByte(const QByteArray &message, const QString &what);
    bool awaitAck(bool nakAllowed, const QString &what);
    void discardEarlyNaks(bool nakAllowed, const QString &what);
    void observeTimeout();

    DeviceLink &m_link;
    QList<DeviceFile> m_files;
    SaveOptions m_options;
    Progress m_progress;
    SessionReport m_report;
    std::optional<TimeoutObservation> m_timeout;
    Clock::time_point m_lastAck{};
};

// The files as far as the PC stores them when the device falls silent after
// frame silentAfter: the files before it whole, its own file up to it. All of
// them when silentAfter is 0.
QList<DeviceFile> filesStoredUpTo(const QList<DeviceFile> &files, int silentAfter);

// Why silentAfter cannot be used with these files (there is no such frame,
// or it ends its file so the PC arms no time-out after it); empty when it can.
QString silentAfterProblem(const QList<DeviceFile> &files, int silentAfter);

// Why lost cannot be used with these files (no such answered message, or the
// message is shorter than the byte); empty when it can.
QString lostByteProblem(const QList<DeviceFile> &files, const LostByte &lost);

} // namespace norvane::device
