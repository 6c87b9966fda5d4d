/*
 * Decodes a length whose last two digits are packed decimal.
 */
#include "engine/LengthField.h"

namespace norvane {

int decodeLength(std::uint8_t hundreds, std::uint8_t tensUnits)
{
    // 2 and 0x56 give 200 + 50 + 6 = 256.
    return hundreds * 100 + (tensUnits >> 4) * 10 + (tensUnits & 0x0F);
}

} // namespace norvane
