#pragma once

#include "tools/norvane-device/TurnaroundStats.h"

#include <chrono>

namespace norvane::device {

// What a session did so far; complete also when it ended with a failure.
struct SessionReport {
    int files = 0;    // files sent or received completely
    int messages = 0; // device messages sent, repeats not counted
    int resends = 0;  // messages sent again after a NAK
    int naks = 0;     // NAKs received
    int wakeUps = 0;  // wake-up blocks sent, repeats included
    // The device's own waits on a quiet line: each 200 ms after a NAK that
    // ran out, each end-wait that ran out, each wake-up repeat period.
    std::chrono::nanoseconds deviceWaits{0};
    TurnaroundStats turnaround;
    std::chrono::nanoseconds elapsed{0}; // from the wake-up block to the end

    double messagesPerSecond() const
    {
        const double seconds = std::chrono::duration<double>(elapsed).count();
        return seconds > 0 ? messages / seconds : 0.0;
    }
};

} // namespace norvane::device
