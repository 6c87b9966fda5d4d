/*
 * Builds the messages a device would send, cuts stored files into slots and hands bytes to the
 * engine in one or several receive events. Frames are composed in layers: recordFrame puts its
 * bytes in front of the filler through frame, which takes its length bytes from lengthField.
 */
#include "Messages.h"

#include "engine/ControlBytes.h"

#include <string_view>

namespace norvane::test {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray lengthField(int length)
{
    QByteArray field(2, '\0');
    field[0] = static_cast<char>(length / 100);
    // Length 347 gives the bytes 03 47: 3 hundreds, then 4 in the high half and 7 in the low half.
    field[1] = static_cast<char>((length / 10 % 10) << 4 | length % 10);
    return field;
}

QByteArray wakeUp(char last)
{
    QByteArray block(static_cast<qsizetype>(WakeUpLength), 'U');
    block[block.size() - 1] = last;
    return block;
}

QByteArray fileHeader(const QByteArray& nameBytes, char first)
{
    if (nameBytes.size() != 5)
        qFatal("a file header has five name bytes");
    return QByteArray(1, first) + nameBytes + hex("00 00");
}

QByteArray frame(int length, char endMark, const QByteArray& from3)
{
    QByteArray bytes(length, '\0');
    // The filler differs from byte to byte and repeats only after 256, so shifted or lost bytes
    // show up in a comparison.
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 37 + 11);
    for (int i = 0; i < from3.size() && 3 + i < length; ++i)
        bytes[3 + i] = from3[i];
    // Written after from3, so an overlong from3 loses its byte here: in a frame of 100 the mark is
    // at index 98.
    if (length >= 2)
        bytes[length - 2] = endMark;
    // Written without a length check, so length must be at least 1.
    bytes[0] = 0x02;
    const QByteArray field = lengthField(length);
    if (length > 1)
        bytes[1] = field[0];
    if (length > 2)
        bytes[2] = field[1];
    return bytes;
}

QByteArray recordFrame(int length, char endMark, char byte3, const QByteArray& plu)
{
    return frame(length, endMark, QByteArray(1, byte3) + plu);
}

QByteArray sixByteMessage(char fill)
{
    return QByteArray(static_cast<qsizetype>(SixByteMessageLength), fill);
}

QByteArray slot(const QByteArray& file, int index)
{
    // In a file of 1636 bytes slot 3 starts at 1536 and has 100 bytes; an index past the end gives
    // an empty array.
    return file.mid(static_cast<qsizetype>(index) * 512, 512);
}

void feed(TransferEngine& engine, const QByteArray& bytes)
{
    engine.processReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void feedPieces(TransferEngine& engine, const QByteArray& bytes, const QList<int>& pieces)
{
    qsizetype at = 0;
    for (int piece : pieces) {
        feed(engine, bytes.mid(at, piece));
        at += piece;
    }
    if (at != bytes.size())
        qFatal("pieces add up to %lld of %lld bytes", static_cast<long long>(at),
               static_cast<long long>(bytes.size()));
}

} // namespace norvane::test
