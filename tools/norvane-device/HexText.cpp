/*
 * Turns bytes into upper-case hex text through hexByte; the casts to quint8 keep a char of 0xFF
 * from being read as negative.
 */
#include "tools/norvane-device/HexText.h"

#include <QStringList>

namespace norvane::device {

QString hexByte(quint8 value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString namedByte(char value)
{
    return QStringLiteral("0x") + hexByte(quint8(value));
}

QString hexBytes(const QByteArray &bytes)
{
    QStringList pairs;
    for (char b : bytes)
        pairs.append(hexByte(quint8(b)));
    return pairs.join(QLatin1Char(' '));
}

} // namespace norvane::device
