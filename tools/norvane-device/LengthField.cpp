/*
 * Splits a frame length into its two length bytes and joins them again, by plain arithmetic
 * without state.
 */
#include "tools/norvane-device/LengthField.h"

#include <QtGlobal>

namespace norvane::device {

QByteArray encodeLengthField(int length)
{
    Q_ASSERT(length >= 0 && length <= MaxLengthFieldValue);
    const int hundreds = length / 100;
    const int tens = length / 10 % 10;
    const int units = length % 10;
    QByteArray field(2, '\0');
    field[0] = char(hundreds);
    field[1] = char(tens << 4 | units);
    return field;
}

int decodeLengthField(char hundreds, char tensUnits)
{
    // Through quint8, since char may be signed: 0xFF has to count as 255 hundreds, not as -1.
    const auto b1 = quint8(hundreds);
    const auto b2 = quint8(tensUnits);
    return b1 * 100 + (b2 >> 4) * 10 + (b2 & 0x0F);
}

} // namespace norvane::device
