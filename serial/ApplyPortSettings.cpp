/*
 * Copies settings into a closed serial port one property at a time, in the order name, baud rate,
 * data bits, parity, stop bits, and turns a setter's exception into a call of the callback.
 */
#include "serial/ApplyPortSettings.h"

#include "serial/SerialLine.h"

#include <exception>

namespace norvane {

void applyPortSettings(SerialLine& port, const PortSettings& settings,
                       const std::function<void()>& showSettingsError)
{
    if (port.isOpen())
        port.close();

    try {
        // Port 3 becomes COM3, while 0 or 10 keeps the earlier name.
        if (settings.portNo >= 1 && settings.portNo <= 9)
            port.setDeviceName(QStringLiteral("COM%1").arg(settings.portNo));

        switch (settings.baudRate) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
            port.setBaudRate(settings.baudRate);
            break;
        default:
            break;
        }

        if (settings.dataBits == 7)
            port.setDataBits(QSerialPort::Data7);
        else if (settings.dataBits == 8)
            port.setDataBits(QSerialPort::Data8);

        // The match is exact and case-sensitive, so "e" leaves the parity alone.
        if (settings.parity == QLatin1String("E"))
            port.setParity(QSerialPort::EvenParity);
        if (settings.parity == QLatin1String("O"))
            port.setParity(QSerialPort::OddParity);
        if (settings.parity == QLatin1String("N"))
            port.setParity(QSerialPort::NoParity);

        if (settings.stopBits == 1)
            port.setStopBits(QSerialPort::OneStop);
        else if (settings.stopBits == 2)
            port.setStopBits(QSerialPort::TwoStop);
    } catch (const std::exception&) {
        // A throw from setParity, for instance, skips the stop bits; the port stays closed, since
        // nothing here reopens it.
        showSettingsError();
    }
}

} // namespace norvane
