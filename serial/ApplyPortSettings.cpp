#include "serial/ApplyPortSettings.h"

#include "serial/SerialLine.h"

#include <exception>

namespace norvane {

void ApplyPortSettings(SerialLine& port, const PortSettings& settings,
                       const std::function<void()>& showSettingsError)
{
    if (port.isOpen())
        port.close();

    try {
        if (settings.PortNo >= 1 && settings.PortNo <= 9)
            port.setDeviceName(QStringLiteral("COM%1").arg(settings.PortNo));

        switch (settings.BaudRate) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
            port.setBaudRate(settings.BaudRate);
            break;
        default:
            break;
        }

        if (settings.DataBits == 7)
            port.setDataBits(QSerialPort::Data7);
        else if (settings.DataBits == 8)
            port.setDataBits(QSerialPort::Data8);

        if (settings.Parity == QLatin1String("E"))
            port.setParity(QSerialPort::EvenParity);
        if (settings.Parity == QLatin1String("O"))
            port.setParity(QSerialPort::OddParity);
        if (settings.Parity == QLatin1String("N"))
            port.setParity(QSerialPort::NoParity);

        if (settings.StopBits == 1)
            port.setStopBits(QSerialPort::OneStop);
        else if (settings.StopBits == 2)
            port.setStopBits(QSerialPort::TwoStop);
    } catch (const std::exception&) {
        showSettingsError();
    }
}

} // namespace norvane
