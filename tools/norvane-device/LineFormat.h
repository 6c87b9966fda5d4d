#pragma once

#include <chrono>

namespace norvane::device {

// The serial line's format as the device uses it.
struct LineFormat {
    int baudRate = 19200;
    int dataBits = 8;
    char parity = 'E'; // 'E', 'O' or 'N'
    int stopBits = 1;

    // Start bit, data bits, parity bit when there is one, stop bits.
    int bitsPerCharacter() const { return 1 + dataBits + (parity == 'N' ? 0 : 1) + stopBits; }

    // How long one byte takes on the line.
    std::chrono::nanoseconds characterTime() const
    {
        return std::chrono::nanoseconds(1'000'000'000LL * bitsPerCharacter() / baudRate);
    }
};

} // namespace norvane::device
