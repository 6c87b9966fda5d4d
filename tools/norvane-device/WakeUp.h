#pragma once

#include "tools/norvane-device/DeviceLink.h"
#include "tools/norvane-device/SessionReport.h"

#include <chrono>

namespace norvane::device {

struct WakeUpOptions {
    // The block goes out again when the PC has not answered it within this.
    std::chrono::milliseconds repeat{1000};
    // One byte of line noise (0x00) right before the first block.
    bool strayByte = false;
};

// Sends the wake-up block, again each time the PC has not answered within
// options.repeat, until the PC answers or answerTimeout has passed in all
// since the first block went out (ProtocolError). Returns once the PC's first
// byte has arrived; it is left for the caller to take. Counts the blocks and
// the repeat waits in report.
void wakeUp(DeviceLink &link, const WakeUpOptions &options, std::chrono::milliseconds answerTimeout,
            SessionReport &report);

} // namespace norvane::device
