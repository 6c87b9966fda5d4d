/*
 * Builds the messages the device sends and the header reply it expects, and tells a few things
 * about finished ones. Check bytes all come from xorOf, starting at index 1 to leave out the STX,
 * and are appended or replaced last because they cover the bytes before them.
 */
#include "tools/norvane-device/DeviceMessages.h"

#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/LengthField.h"

namespace norvane::device {

namespace {

// Covers from up to but not including to.
char xorOf(const QByteArray &bytes, int from, int to)
{
    char check = 0;
    for (int i = from; i < to; ++i)
        check ^= bytes[i];
    return check;
}

// Takes 0 to 99, one digit per half byte: 42 becomes 0x42.
char bcdPair(quint32 twoDigits)
{
    return char((twoDigits / 10) << 4 | (twoDigits % 10));
}

} // namespace

QByteArray wakeUpBlock()
{
    QByteArray block(WakeUpBlockLength, '\0');
    block[WakeUpBlockLength - 1] = control::CR;
    return block;
}

QByteArray fileHeader(const NameBytes &name)
{
    QByteArray header;
    header.append(control::STX);
    for (quint8 b : name)
        header.append(char(b));
    header.append(2, '\0');
    return header;
}

QByteArray expectedHeaderReply(const QByteArray &header)
{
    QByteArray reply = header.left(6);
    reply.append(control::ETB);
    // The reply holds seven bytes here, so the range ends with the ETB; the check byte makes
    // eight.
    reply.append(xorOf(reply, 1, 7));
    return reply;
}

QByteArray buildFrame(const QByteArray &body, bool lastOfFile)
{
    const int length = int(body.size()) + FrameOverhead;
    Q_ASSERT(length <= MaxFrameLength);
    QByteArray frame;
    frame.reserve(length);
    frame.append(control::STX);
    frame.append(encodeLengthField(length));
    frame.append(body);
    frame.append(lastOfFile ? control::ETX : control::ETB);
    // The frame is one byte short of length at this point: a body of 10 gives length 15, and bytes
    // 1 to 13 are covered, end mark included.
    frame.append(xorOf(frame, 1, length - 1));
    return frame;
}

QByteArray pluRecordBody(quint32 plu, const QByteArray &data)
{
    Q_ASSERT(plu <= 999999);
    QByteArray body;
    body.append('\0');
    // PLU 123456 splits into 12, 34 and 56, giving the bytes 00 12 34 56 before the data.
    body.append(bcdPair(plu / 10000));
    body.append(bcdPair(plu / 100 % 100));
    body.append(bcdPair(plu % 100));
    body.append(data);
    return body;
}

QByteArray sixByteMessage(char data)
{
    QByteArray message;
    message.append(control::STX);
    message.append(encodeLengthField(SixByteMessageLength));
    message.append(data);
    message.append(control::ETX);
    message.append(xorOf(message, 1, 5));
    return message;
}

// Only the field changes, not the size, so length may differ from the six bytes really sent.
QByteArray withLengthField(const QByteArray &sixByte, int length)
{
    Q_ASSERT(isSixByteMessage(sixByte));
    QByteArray message = sixByte;
    message.replace(1, 2, encodeLengthField(length));
    message[5] = xorOf(message, 1, 5);
    return message;
}

// A frame too short to have an end mark gives a zero byte, which is neither ETX nor ETB.
char endMark(const QByteArray &frame)
{
    return frame.size() >= 2 ? frame[frame.size() - 2] : '\0';
}

// Goes by size alone, so a frame with a one-byte body counts too.
bool isSixByteMessage(const QByteArray &message)
{
    return message.size() == SixByteMessageLength;
}

} // namespace norvane::device
