#include "serial/ApplyPortSettings.h"

#include "serial/VaComm.h"

#include <exception>

namespace norvane {

void ApplyPortSettings(VaComm& port, const PortSettings& settings,
                       const std::function<void()>& showSettingsError)
{
    if (port.IsOpen())
        port.Close();

    try {
        if (settings.PortNo >= 1 && settings.PortNo <= 9)
            port.SetDeviceName(QStringLiteral("COM%1").arg(settings.PortNo));

        switch (settings.BaudRate) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
            port.SetBaudrate(settings.BaudRate);
            break;
        default:
            break;
        }

        if (settings.DataBits == 7)
            port.SetDatabits(QSerialPort::Data7);
        else if (settings.DataBits == 8)
            port.SetDatabits(QSerialPort::Data8);

        if (settings.Parity == QLatin1String("E"))
            port.SetParity(QSerialPort::EvenParity);
        if (settings.Parity == QLatin1String("O"))
            port.SetParity(QSerialPort::OddParity);
        if (settings.Parity == QLatin1String("N"))
            port.SetParity(QSerialPort::NoParity);

        if (settings.StopBits == 1)
            port.SetStopbits(QSerialPort::OneStop);
        else if (settings.StopBits == 2)
            port.SetStopbits(QSerialPort::TwoStop);
    } catch (const std::exception&) {
        showSettingsError();
    }
}

} // namespace norvane
