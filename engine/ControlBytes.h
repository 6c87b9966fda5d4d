#pragma once

#include <cstddef>
#include <cstdint>

namespace norvane {

// Control bytes of the device protocol, by their ASCII names.
constexpr std::uint8_t EOT = 0x04;
constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;
constexpr std::uint8_t ETX = 0x03;
constexpr std::uint8_t ETB = 0x17;
constexpr std::uint8_t CR = 0x0D;

constexpr std::uint8_t RecordFileKind = 0x37;

constexpr std::size_t WakeUpLength = 512;
constexpr std::size_t FileHeaderLength = 8;
constexpr std::size_t SixByteMessageLength = 6;
constexpr std::size_t SlotSize = 512;
constexpr std::size_t RxBufferSize = 2052;
constexpr std::size_t BlockBufferSize = 516;

} // namespace norvane
