#pragma once

#include <QByteArray>

namespace norvane::device {

// The largest length the two-byte field can carry: 255 hundreds and 99.
inline constexpr int MaxLengthFieldValue = 25599;

// Bytes 1 and 2 of a frame: the hundreds as a plain number, then tens and
// units as packed BCD (512 -> 05 12, 37 -> 00 37).
QByteArray encodeLengthField(int length);

// The PC's reading of the field; nibbles above 9 count with their value.
int decodeLengthField(char hundreds, char tensUnits);

} // namespace norvane::device
