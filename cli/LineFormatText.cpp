#include "cli/LineFormatText.h"

#include "serial/VaComm.h"

namespace norvane::cli {

QString ParityLetter(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity: return QStringLiteral("E");
    case QSerialPort::OddParity: return QStringLiteral("O");
    case QSerialPort::NoParity: return QStringLiteral("N");
    default: return QStringLiteral("?");
    }
}

QString LineFormatText(const VaComm& port)
{
    return QStringLiteral("%1 %2%3%4")
        .arg(port.Baudrate())
        .arg(static_cast<int>(port.Databits()))
        .arg(ParityLetter(port.Parity()))
        .arg(static_cast<int>(port.Stopbits()));
}

} // namespace norvane::cli
