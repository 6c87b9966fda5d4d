/*
 * Builds the byte sequences that tests exchange with the program, without any shared state. The
 * two frame builders go through framed(), which writes in layers so that a later layer overwrites
 * an earlier one, and which takes its length bytes from lengthField().
 */
#include "tests/support/DeviceMessages.h"

#include <QtGlobal>

namespace norvane::test {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray lengthField(int length)
{
    // 347 gives 03 47: 347 / 100 is 3, then the digits 4 and 7 share the second byte as 4 << 4 |
    // 7.
    QByteArray field(2, '\0');
    field[0] = static_cast<char>(length / 100);
    field[1] = static_cast<char>((length / 10 % 10) << 4 | length % 10);
    return field;
}

QByteArray wakeUp(char last)
{
    QByteArray block(512, '\0');
    for (int i = 0; i < 511; ++i)
        block[i] = static_cast<char>(i * 7 + 1); // CR at offset 148
    block[511] = last;
    return block;
}

QByteArray fileHeader(const QByteArray& nameBytes, char first)
{
    if (nameBytes.size() != 5)
        qFatal("a file header has five name bytes");
    return QByteArray(1, first) + nameBytes + hex("5A A5");
}

namespace {

// The pattern, then from3 from byte 3 on, the end mark and the length field,
// each taking precedence over what came before.
QByteArray framed(int length, char endMark, int seed, const QByteArray& from3)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 37 + 11 + seed * 17);
    for (int i = 0; i < from3.size() && 3 + i < length; ++i)
        bytes[3 + i] = from3[i];
    if (length >= 2)
        bytes[length - 2] = endMark;
    // Needs a length of at least 1. With length 4 the end mark went to byte 2, where field[1] now
    // replaces it; from length 5 on both survive.
    bytes[0] = 0x02;
    const QByteArray field = lengthField(length);
    if (length > 1)
        bytes[1] = field[0];
    if (length > 2)
        bytes[2] = field[1];
    return bytes;
}

} // namespace

QByteArray frame(int length, char endMark, int seed)
{
    return framed(length, endMark, seed, {});
}

QByteArray recordFrame(int length, char endMark, char byte3, quint32 plu, int seed)
{
    const char fields[] = {byte3, static_cast<char>(plu >> 16), static_cast<char>(plu >> 8), static_cast<char>(plu)};
    return framed(length, endMark, seed, QByteArray(fields, 4));
}

QByteArray sixByteMessage(char fill)
{
    return QByteArray(6, fill);
}

QByteArray slot(const QByteArray& file, int index)
{
    // Widened before the multiplication, so that a large index does not overflow int.
    return file.mid(static_cast<qsizetype>(index) * 512, 512);
}

} // namespace norvane::test
