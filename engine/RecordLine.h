#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane {

// The record log line for one message of a record file: prefix, the record
// number, "> ", and where byte 3 is zero " PLU#" with bytes 4 to 6 in hex.
// A message too short to hold the PLU number gives the line without it.
std::string RecordLine(const std::string& prefix, int recordNumber, const std::uint8_t* message,
                       std::size_t length);

// Messages shorter than this carry no PLU number.
constexpr std::size_t RecordLineMinLength = 7;

} // namespace norvane
