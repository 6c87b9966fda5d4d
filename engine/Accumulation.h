#pragma once

#include "engine/ControlBytes.h"
#include "engine/DataFileName.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane {

// The bytes received towards the next message and the frame length their
// bytes 1 and 2 read; the engine fills them, the half of the session
// direction acts on them and empties them.
struct Accumulation {
    // The data file name of a file header whose byte 0 stands at h.
    std::string nameFromHeader(int h) const { return dataFileName(&bytes[static_cast<std::size_t>(h) + 1]); }

    std::array<std::uint8_t, RxBufferSize> bytes{};
    int length = 0;
    int expectedLength = 0;
    bool expectedLengthKnown = false;
};

} // namespace norvane
