/*
 * Decodes the text one sequence at a time, the lead byte setting the length and the lowest code
 * allowed, and stops at the first fault.
 */
#include "Utf8.h"

#include <cstddef>
#include <cstdint>

namespace norvane::fuzz {

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t lowest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1Fu;
            lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0Fu;
            lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07u;
            lowest = 0x10000;
        } else {
            return false;
        }
        // Keeps text[i + k] below in range; i is less than the size here, so the subtraction
        // cannot wrap.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Only the decoded value shows these faults: C0 80 has well-formed bytes but gives 0,
        // below 0x80.
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    // Empty text gets here at once and counts as valid.
    return true;
}

} // namespace norvane::fuzz
