/*
 * Writes the port's present line settings as one short text, in the order baud rate, data bits,
 * parity, stop bits.
 */
#include "cli/LineFormatText.h"

#include "serial/SerialLine.h"

namespace norvane::cli {

QString parityLetter(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity: return QStringLiteral("E");
    case QSerialPort::OddParity: return QStringLiteral("O");
    case QSerialPort::NoParity: return QStringLiteral("N");
    // A parity outside these three, such as mark or space, still gives one character, so the text
    // keeps its shape.
    default: return QStringLiteral("?");
    }
}

QString lineFormatText(const SerialLine& port)
{
    return QStringLiteral("%1 %2%3%4")
        .arg(port.baudRate())
        .arg(static_cast<int>(port.dataBits()))
        .arg(parityLetter(port.parity()))
        .arg(static_cast<int>(port.stopBits()));
}

} // namespace norvane::cli
