#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace norvane {

// What the record log shows of one message of a file (docs/protocol.md §6,
// §8): its number in the file and, where it carries one, its PLU number.
struct SlotRecord {
    int number = 0;
    // Record lines are shown for record files only, and when sending only of
    // chunks long enough to carry a PLU number.
    bool shown = false;
    bool hasPlu = false;
    std::array<std::uint8_t, 3> plu{};
};

// Messages shorter than this carry no PLU number.
constexpr std::size_t RecordLineMinLength = 7;

SlotRecord slotRecordOf(int number, const std::uint8_t* message, std::size_t length, bool shown);

} // namespace norvane
