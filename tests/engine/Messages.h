#pragma once

#include "engine/TransferEngine.h"

#include <QByteArray>
#include <QList>

namespace norvane::test {

// Bytes from hexadecimal text; blanks between the digits are allowed.
QByteArray hex(const char* text);

// The two length-field bytes: hundreds plain, tens and units as packed BCD.
QByteArray lengthField(int length);

QByteArray wakeUp(char last = '\r');

// An 8-byte file header: the leading byte, the five name bytes, two more bytes.
QByteArray fileHeader(const QByteArray& nameBytes, char first = 0x02);

// A frame of the given total length: a leading byte, the length field, then
// from3 from byte 3 on, filler, the end mark as the byte before the last and a
// final byte. For frames shorter than 5 bytes the length field takes precedence.
QByteArray frame(int length, char endMark, const QByteArray& from3 = {});

// A frame of a record file: byte 3 and the three PLU bytes 4 to 6.
QByteArray recordFrame(int length, char endMark, char byte3, const QByteArray& plu);

QByteArray sixByteMessage(char fill = 0x41);

// The slot of a data file's content at index, its full 512 bytes or fewer at the end.
QByteArray slot(const QByteArray& file, int index);

void feed(TransferEngine& engine, const QByteArray& bytes);
// One receive event per piece; the pieces must add up to the message's length.
void feedPieces(TransferEngine& engine, const QByteArray& bytes, const QList<int>& pieces);

} // namespace norvane::test
