#include "tools/norvane-device/DeviceLink.h"

#include "tools/norvane-device/ProtocolError.h"
#include "tools/norvane-device/SendPlan.h"

#include <thread>

namespace norvane::device {

namespace {

constexpr std::chrono::milliseconds WriteTimeout{5000};

QSerialPort::Parity parityOf(char letter)
{
    switch (letter) {
    case 'O': return QSerialPort::OddParity;
    case 'N': return QSerialPort::NoParity;
    default: return QSerialPort::EvenParity;
    }
}

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

DeviceLink::DeviceLink(LinkOptions options) : m_options(std::move(options)) {}

bool DeviceLink::open(QString *error)
{
    // Every setting before open(): the port applies them when it opens.
    m_port.setPortName(m_options.path);
    m_port.setBaudRate(m_options.line.baudRate);
    m_port.setDataBits(m_options.line.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    m_port.setParity(parityOf(m_options.line.parity));
    m_port.setStopBits(m_options.line.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        *error = m_port.errorString();
        return false;
    }
    // A pseudo-terminal refuses the modem lines; that is no reason to fail.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(true);
    m_port.clearError();
    return true;
}

void DeviceLink::close()
{
    if (m_port.isOpen())
        m_port.close();
}

void DeviceLink::send(const QByteArray &message, const QList<int> &recognised)
{
    const std::chrono::nanoseconds characterTime =
        m_options.bytePace ? m_options.line.characterTime() : std::chrono::nanoseconds{0};
    const QList<PacedWrite> writes =
        planWrites(int(message.size()), recognised, m_options.pieces, characterTime);
    const Clock::time_point start = Clock::now();
    for (const PacedWrite &write : writes) {
        std::this_thread::sleep_until(start + write.at);
        if (m_port.write(message.constData() + write.offset, write.length) != write.length)
            throw ProtocolError(QStringLiteral("cannot write to the port: %1").arg(m_port.errorString()));
        const Clock::time_point deadline = Clock::now() + WriteTimeout;
        while (m_port.bytesToWrite() > 0) {
            if (!m_port.waitForBytesWritten(remainingMs(deadline))) {
                throwIfLineFailed();
                if (Clock::now() >= deadline)
                    throw ProtocolError(QStringLiteral("the port took no bytes for %1 ms")
                                            .arg(WriteTimeout.count()));
            }
        }
    }
    m_lastSent = Clock::now();
    m_bytesSent += message.size();
}

std::optional<Clock::time_point> DeviceLink::waitForByte(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (m_port.bytesAvailable() == 0) {
        const int left = remainingMs(deadline);
        if (left == 0)
            return std::nullopt;
        if (!m_port.waitForReadyRead(left))
            throwIfLineFailed();
    }
    return Clock::now();
}

QByteArray DeviceLink::take(qint64 maxBytes)
{
    const QByteArray bytes = m_port.read(maxBytes);
    m_bytesReceived += bytes.size();
    return bytes;
}

void DeviceLink::throwIfLineFailed()
{
    const QSerialPort::SerialPortError error = m_port.error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        m_port.clearError();
        return;
    }
    const QString text = m_port.errorString();
    m_port.close();
    throw ProtocolError(QStringLiteral("lost the serial line: %1").arg(text));
}

} // namespace norvane::device
