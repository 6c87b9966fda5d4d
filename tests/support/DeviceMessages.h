#pragma once

#include <QByteArray>

namespace norvane::test {

// The device's messages, built as the device lays them out, for tests that
// send them to the engine, the program or its line. Where the PC examines
// nothing, the wake-up block, the header and the frames carry varied bytes
// (control bytes among them), so that a PC which looks at them, or echoes
// them, shows.

// Bytes from hexadecimal text; blanks between the digits are allowed.
QByteArray hex(const char* text);

// The two length-field bytes: hundreds plain, tens and units as packed BCD.
QByteArray lengthField(int length);

// The 512-byte wake-up block: 511 bytes of a pattern (a CR among them), then
// last, which is CR for a block the PC accepts.
QByteArray wakeUp(char last = '\r');

// An 8-byte file header: first, the five name bytes N1 to N5, then 5A A5,
// which nobody examines.
QByteArray fileHeader(const QByteArray& nameBytes, char first = 0x02);

// A frame of length bytes: STX, the length field, endMark as the byte before
// the last; every other byte a pattern that depends on seed, so that frames of
// other seeds differ at every offset. For frames shorter than 5 bytes the
// length field takes precedence over the end mark.
QByteArray frame(int length, char endMark, int seed = 0);

// A frame of a record file: byte 3, then plu as bytes 4 to 6 (0x001234 gives
// 00 12 34), as far as the frame holds them; the end mark and the length
// field take precedence, as in frame().
QByteArray recordFrame(int length, char endMark, char byte3, quint32 plu, int seed = 0);

// Six bytes of fill; none of them is examined.
QByteArray sixByteMessage(char fill = 0x41);

// The slot of a data file's content at index: its full 512 bytes, or fewer at the end.
QByteArray slot(const QByteArray& file, int index);

} // namespace norvane::test
