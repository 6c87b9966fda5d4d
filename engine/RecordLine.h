#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane {

// The record log line for one message of a record file (docs/protocol.md §6, §8).
std::string recordLine(const std::string& prefix, int recordNumber, const std::uint8_t* message,
                       std::size_t length);

// Messages shorter than this carry no PLU number.
constexpr std::size_t RecordLineMinLength = 7;

} // namespace norvane
