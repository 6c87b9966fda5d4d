#pragma once

#include <algorithm>
#include <chrono>

namespace norvane::device {

// When the PC's bytes would have come in over a real line. The PC writes
// into a pseudo-terminal at once; a line carries its bytes one character
// time each, one after the other: a byte has come in one character time
// after it was written or after the byte before it had come in, whichever
// is later. A character time of 0 takes bytes as they are read.
class ReceivePacing {
public:
    using Clock = std::chrono::steady_clock;

    explicit ReceivePacing(std::chrono::nanoseconds characterTime) : m_characterTime(characterTime) {}

    std::chrono::nanoseconds characterTime() const { return m_characterTime; }

    // The arrival of the next byte, read from the system at readAt.
    Clock::time_point arrive(Clock::time_point readAt)
    {
        if (m_characterTime.count() == 0)
            return readAt;
        m_last = std::max(readAt, m_last) + m_characterTime;
        return m_last;
    }

private:
    std::chrono::nanoseconds m_characterTime;
    Clock::time_point m_last{};
};

} // namespace norvane::device
