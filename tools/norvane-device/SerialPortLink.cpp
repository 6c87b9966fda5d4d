/*
 * Drives a serial device through QSerialPort's blocking waits, so no event loop is needed here.
 * The port is configured and opened once, then writes drain fully before returning and reads take
 * what a wait has brought in. Both waits hand a failure to one shared check, which tells a mere
 * timeout from a lost line by the port's stored error. A lost line closes the port and surfaces as
 * a ProtocolError, while a failed open is reported through its return value.
 */
#include "tools/norvane-device/SerialPortLink.h"

#include "tools/norvane-device/ProtocolError.h"

namespace norvane::device {

namespace {

QSerialPort::Parity parityOf(char letter)
{
    switch (letter) {
    case 'O': return QSerialPort::OddParity;
    case 'N': return QSerialPort::NoParity;
    default: return QSerialPort::EvenParity;
    }
}

} // namespace

SerialPortLink::SerialPortLink(LinkOptions options) : DeviceLink(std::move(options)) {}

SerialPortLink::~SerialPortLink()
{
    close();
}

bool SerialPortLink::open(QString *error)
{
    // Every setting before open(): the port applies them when it opens.
    const LineFormat &line = options().line;
    m_port.setPortName(options().path);
    m_port.setBaudRate(line.baudRate);
    m_port.setDataBits(line.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    m_port.setParity(parityOf(line.parity));
    m_port.setStopBits(line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = m_port.errorString();
        return false;
    }
    // A pseudo-terminal refuses the modem lines; that is no reason to fail.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    // A refused modem line leaves its error stored in the port, and throwIfLineFailed() would
    // later take it for a lost line.
    m_port.clearError();
    return true;
}

void SerialPortLink::close()
{
    if (m_port.isOpen())
        m_port.close();
}

void SerialPortLink::write(const char *data, qint64 size)
{
    if (m_port.write(data, size) != size)
        throw ProtocolError(QStringLiteral("cannot write to the port: %1").arg(m_port.errorString()));
    // One deadline covers the whole message, however many waits the draining takes.
    const Clock::time_point deadline = Clock::now() + WriteTimeout;
    while (m_port.bytesToWrite() > 0) {
        if (!m_port.waitForBytesWritten(remainingMs(deadline))) {
            // Returns after a plain timeout, which leaves the deadline below to decide whether to
            // go on waiting.
            throwIfLineFailed();
            if (Clock::now() >= deadline)
                throw ProtocolError(QStringLiteral("the port took no bytes for %1 ms").arg(WriteTimeout.count()));
        }
    }
}

void SerialPortLink::waitForInput(int milliseconds)
{
    // Running out of time is not an error here: the method then returns normally with nothing
    // buffered.
    if (m_port.bytesAvailable() == 0 && !m_port.waitForReadyRead(milliseconds))
        throwIfLineFailed();
}

void SerialPortLink::throwIfLineFailed()
{
    const QSerialPort::SerialPortError error = m_port.error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        m_port.clearError();
        return;
    }
    // Taken before close(), which clears the port's error text.
    const QString text = m_port.errorString();
    m_port.close();
    throw ProtocolError(QStringLiteral("lost the serial line: %1").arg(text));
}

} // namespace norvane::device
