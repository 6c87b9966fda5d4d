#pragma once

namespace norvane::device::control {

// Control bytes of the device protocol, by their ASCII names.
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
inline constexpr char ACK = 0x06;
inline constexpr char CR = 0x0D;
inline constexpr char NAK = 0x15;
inline constexpr char ETB = 0x17;

} // namespace norvane::device::control
