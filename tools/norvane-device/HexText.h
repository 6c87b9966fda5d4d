#pragma once

#include <QByteArray>
#include <QString>

namespace norvane::device {

// "1A": a byte as two upper-case hex digits.
QString hexByte(quint8 value);
// "0x1A", as bytes are named in messages.
QString namedByte(char value);
// "02 12 37": bytes as hex pairs separated by blanks.
QString hexBytes(const QByteArray &bytes);

} // namespace norvane::device
