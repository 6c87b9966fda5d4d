/*
 * Builds test messages by arithmetic alone, so equal arguments give equal bytes and a test can
 * construct the expected data again.
 */
#include "DeviceMessages.h"

namespace norvane::test {

QByteArray WakeUpBlock(char lastByte)
{
    QByteArray block(512, '\0');
    // The values wrap at 256, so 0x0D also turns up at indexes 148 and 404, not just at the end.
    for (int i = 0; i < 511; ++i)
        block[i] = static_cast<char>(i * 7 + 1);
    block[511] = lastByte;
    return block;
}

QByteArray FileHeader(std::uint8_t byte0, std::uint8_t n1, std::uint8_t n2, std::uint8_t n3,
                      std::uint8_t n4, std::uint8_t n5)
{
    QByteArray header;
    for (std::uint8_t byte : {byte0, n1, n2, n3, n4, n5, std::uint8_t(0x5A), std::uint8_t(0xA5)})
        header.append(static_cast<char>(byte));
    return header;
}

QByteArray Frame(int length, std::uint8_t byte3, std::uint32_t plu, char endMark, int seed)
{
    QByteArray frame(length, '\0');
    for (int i = 0; i < length; ++i)
        frame[i] = static_cast<char>((i * 31 + seed * 17) & 0xFF);
    // Byte 1 holds the hundreds and byte 2 the other two digits, one per nibble: 345 gives 0x03,
    // 0x45. These fields overwrite the pattern, so they must follow the loop.
    const int tens = (length / 10) % 10;
    const int units = length % 10;
    frame[1] = static_cast<char>(length / 100);
    frame[2] = static_cast<char>(tens << 4 | units);
    frame[3] = static_cast<char>(byte3);
    frame[4] = static_cast<char>((plu >> 16) & 0xFF);
    frame[5] = static_cast<char>((plu >> 8) & 0xFF);
    frame[6] = static_cast<char>(plu & 0xFF);
    frame[length - 2] = endMark;
    return frame;
}

} // namespace norvane::test
