#pragma once

#include "tools/norvane-device/DataFileName.h"

#include <QByteArray>

namespace norvane::device {

inline constexpr int WakeUpBlockLength = 512;
inline constexpr int FileHeaderLength = 8;
inline constexpr int HeaderReplyLength = 8;
inline constexpr int SixByteMessageLength = 6;
inline constexpr int MaxFrameLength = 512;
// Start byte, two length bytes, end mark and check byte around a frame's body.
inline constexpr int FrameOverhead = 5;

// 512 bytes, CR last.
QByteArray wakeUpBlock();

// STX, the five name bytes and two zero bytes. The trailing pair differs from
// the ETB and check byte of the header reply, so a PC that merely echoes the
// header is caught.
QByteArray fileHeader(const NameBytes &name);

// What the PC must answer to a present file's header: header bytes 0 to 5,
// ETB, then the XOR of header bytes 1 to 5 and ETB.
QByteArray expectedHeaderReply(const QByteArray &header);

// STX, length field, body, end mark (ETX on a file's last frame, ETB on every
// other), and the XOR of bytes 1 up to the end mark as check byte.
QByteArray buildFrame(const QByteArray &body, bool lastOfFile);

// The body of a record frame: 00, the PLU number as six BCD digits in three
// bytes, then the record's data.
QByteArray pluRecordBody(quint32 plu, const QByteArray &data);

// A six-byte message ending a file: STX, length field 00 06, one data byte,
// ETX and a check byte.
QByteArray sixByteMessage(char data);

// The same six-byte message with another length field, its check byte
// made to match.
QByteArray withLengthField(const QByteArray &sixByte, int length);

// The byte before the last, which the PC reads as the end mark of a frame.
char endMark(const QByteArray &frame);

bool isSixByteMessage(const QByteArray &message);

} // namespace norvane::device
