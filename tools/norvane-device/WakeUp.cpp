/*
 * Sends a block and repeats it until a byte arrives or a deadline, fixed once from the first send,
 * runs out.
 */
#include "tools/norvane-device/WakeUp.h"

#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/ProtocolError.h"

namespace norvane::device {

void wakeUp(DeviceLink &link, const WakeUpOptions &options, std::chrono::milliseconds answerTimeout,
            SessionReport &report)
{
    const QByteArray block = wakeUpBlock();
    if (options.strayByte)
        link.sendBackToBack({QByteArray(1, '\0'), block});
    else
        link.send(block);
    ++report.wakeUps;
    const Clock::time_point deadline = link.lastSent() + answerTimeout;
    for (;;) {
        const Clock::time_point repeatAt = link.lastSent() + options.repeat;
        // With a 1000 ms repeat and a 2500 ms timeout, blocks go out at about 0, 1000 and 2000 ms;
        // the last wait is cut to 500 ms and then throws.
        const bool repeatDue = repeatAt < deadline;
        // Rounded up, since rounding down could end the wait just before the moment it is meant to
        // reach.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>((repeatDue ? repeatAt : deadline) - Clock::now());
        if (link.waitForByte(std::max(wait, std::chrono::milliseconds{0})))
            return;
        if (!repeatDue)
            throw ProtocolError(QStringLiteral("no answer to the wake-up block within %1 ms").arg(answerTimeout.count()));
        report.deviceWaits += options.repeat;
        link.send(block);
        ++report.wakeUps;
    }
}

} // namespace norvane::device
