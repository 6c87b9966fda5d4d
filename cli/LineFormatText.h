#pragma once

#include <QSerialPort>
#include <QString>

namespace norvane {
class SerialLine;
}

namespace norvane::cli {

// "E", "O" or "N", as the settings file writes a parity.
QString parityLetter(QSerialPort::Parity parity);

// The port's line settings as users write them: "19200 8E1".
QString lineFormatText(const SerialLine& port);

} // namespace norvane::cli
