/*
 * Passes settings to a closed port one by one: name, speed, data bits, parity, stop bits. Each
 * value is first looked up among the known ones, and the port is left closed for the caller to
 * open.
 */
#include "serial/ApplyPortSettings.h"

#include "lineformat/LineValues.h"
#include "serial/SerialLine.h"

#include <exception>

namespace norvane {

void applyPortSettings(SerialLine& port, const PortSettings& settings,
                       const std::function<void()>& showSettingsError)
{
    if (port.isOpen())
        port.close();

    try {
        if (isKnownPortNumber(settings.portNo))
            port.setDeviceName(comPortName(settings.portNo));
        if (offers(BaudRates, settings.baudRate))
            port.setBaudRate(settings.baudRate);
        // The cast works because the Qt enumerators equal the bit counts, Data8 being 8.
        if (offers(DataBitValues, settings.dataBits))
            port.setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
        // The letters in their order: even, odd, none.
        static constexpr std::array<QSerialPort::Parity, ParityLetters.size()> Parities{
            QSerialPort::EvenParity, QSerialPort::OddParity, QSerialPort::NoParity};
        // The index found in ParityLetters picks the entry at the same place in Parities, so both
        // must keep one order: index 1 gives OddParity, and a negative index means an unknown
        // letter.
        const int parity = positionOf(ParityLetters, settings.parity);
        if (parity >= 0)
            port.setParity(Parities[static_cast<std::size_t>(parity)]);
        if (offers(StopBitValues, settings.stopBits))
            port.setStopBits(static_cast<QSerialPort::StopBits>(settings.stopBits));
    } catch (const std::exception&) {
        showSettingsError();
    }
}

} // namespace norvane
