#pragma once

#include <cstdint>

namespace norvane {

// A frame's length field: the hundreds as a plain number in the first byte,
// tens and units as packed BCD in the second. Nibbles above 9 count with their
// value, as the device never sends them and the engine does not check them.
int DecodeLength(std::uint8_t hundreds, std::uint8_t tensUnits);

} // namespace norvane
