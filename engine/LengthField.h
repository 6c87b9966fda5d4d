#pragma once

#include <cstdint>

namespace norvane {

// A frame's length field (docs/protocol.md §4).
int decodeLength(std::uint8_t hundreds, std::uint8_t tensUnits);

} // namespace norvane
