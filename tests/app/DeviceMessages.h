#pragma once

#include <QByteArray>

#include <cstdint>

namespace norvane::test {

// Messages of the device, built as the device lays them out.

// 512 bytes ending in CR (or in lastByte).
QByteArray WakeUpBlock(char lastByte = 0x0D);

// Byte 0, the five name bytes, then two bytes nobody examines.
QByteArray FileHeader(std::uint8_t byte0, std::uint8_t n1, std::uint8_t n2, std::uint8_t n3,
                      std::uint8_t n4, std::uint8_t n5);

// A frame of length bytes (3 to 999): its length field in bytes 1 and 2,
// byte 3 and bytes 4 to 6 as a record file's, the end mark before the last
// byte; every other byte a pattern that depends on seed.
QByteArray Frame(int length, std::uint8_t byte3, std::uint32_t plu, char endMark, int seed);

} // namespace norvane::test
