#include "serial/SerialLine.h"

#include "platform/SystemErrorText.h"
#include "serial/DefaultDevicePath.h"
#include "serial/SerialLineError.h"
#include "serial/PortDiagnosis.h"
#include "platform/PortWrite.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

namespace norvane {

SerialLine::SerialLine(QObject* parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialLine::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialLine::onPortError);
}

SerialLine::~SerialLine()
{
    close();
}

void SerialLine::setDeviceName(const QString& name)
{
    if (isOpen())
        throw SerialLineError(PortIsOpenText);
    m_deviceName = name;
}

void SerialLine::setDeviceResolver(DeviceResolver resolver)
{
    m_resolver = std::move(resolver);
}

QString SerialLine::devicePath() const
{
    const QString device = m_resolver ? m_resolver(m_deviceName) : QString();
    return device.isEmpty() ? defaultDevicePath(m_deviceName) : device;
}

void SerialLine::open()
{
    if (isOpen())
        throw SerialLineError(PortIsOpenText);

    const QString device = devicePath();

    // QSerialPort applies these while opening the device.
    m_port->setPortName(device);
    m_port->setBaudRate(m_baudrate);
    m_port->setDataBits(m_databits);
    m_port->setParity(m_parity);
    m_port->setStopBits(m_stopbits);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        PortDiagnosis diagnosis =
            diagnoseOpenFailure(device, m_deviceName, m_port->error(), m_port->errorString());
        throw SerialLineError(QStringLiteral("Nie można otworzyć %1 (%2): %3")
                               .arg(m_deviceName, device, systemErrorText(m_port->errorString()))
                               .toStdString(),
                           std::move(diagnosis));
    }
    ++m_openCount;
    m_lineLost = false;

    // Pseudo-terminals and some adapters have no modem lines; the data flows
    // without them, so a refusal here is not a failure.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
}

void SerialLine::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool SerialLine::isOpen() const
{
    return m_port->isOpen();
}

bool SerialLine::writeByte(quint8 byte)
{
    return writeString(QByteArray(1, static_cast<char>(byte)));
}

bool SerialLine::writeString(const QByteArray& data)
{
    if (!isOpen() || m_lineLost)
        return false;
    if (data.isEmpty())
        return true;

    const qint64 size = data.size();
    const QDeadlineTimer deadline(WriteTimeoutMs);
    while (m_port->bytesToWrite() + size > WriteQueueSize) {
        if (deadline.hasExpired())
            throw SerialLineError(OutputBufferFullText);
        const int remaining = static_cast<int>(deadline.remainingTime());
        if (m_port->bytesToWrite() == 0) {
            // Larger than the whole queue: it can never fit.
            QThread::msleep(static_cast<unsigned long>(remaining));
            continue;
        }
        // Hands queued bytes to the device; may deliver readyRead on the way,
        // which only schedules a dispatch.
        ++m_portWaits;
        m_port->waitForBytesWritten(remaining);
        --m_portWaits;
        if (!isOpen() || m_lineLost)
            return false;
    }
    // Behind an empty queue the bytes go to the device at once; what it does
    // not take now waits in the queue, after which the port reports a line
    // that has gone.
    const qint64 written = m_port->bytesToWrite() == 0 ? writePortNow(qintptr(m_port->handle()), data.constData(), size) : 0;
    return written == size || m_port->write(data.constData() + written, size - written) == size - written;
}

bool SerialLine::waitForWritten(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (isOpen() && !m_lineLost && m_port->bytesToWrite() > 0) {
        if (deadline.hasExpired())
            return false;
        // May deliver readyRead on the way, which only schedules a dispatch.
        ++m_portWaits;
        m_port->waitForBytesWritten(static_cast<int>(deadline.remainingTime()));
        --m_portWaits;
    }
    return isOpen() && !m_lineLost;
}

QByteArray SerialLine::readAvailable()
{
    if (!isOpen())
        return {};
    // Also fetch what the device holds but the event loop has not read yet.
    ++m_portWaits;
    m_port->waitForReadyRead(0);
    --m_portWaits;
    return m_port->readAll();
}

QByteArray SerialLine::readTaken()
{
    if (!isOpen())
        return {};
    return m_port->readAll();
}

void SerialLine::setReceiveHeld(bool held)
{
    m_receiveHeld = held;
    if (!held)
        scheduleDispatch();
}

void SerialLine::onReadyRead()
{
    // From the event loop the bytes are announced at once: a queued event
    // would cost a wake-up of its own for every message. A wait of the
    // port's own is part of something else under way; the event loop
    // announces them after it.
    if (m_portWaits > 0)
        scheduleDispatch();
    else
        dispatch();
}

void SerialLine::scheduleDispatch()
{
    // A running dispatch reschedules itself when it returns, so bytes that
    // arrive inside it are never announced by a nested event.
    if (m_receiveHeld || m_inDispatch || m_dispatchQueued || !isOpen()
        || m_port->bytesAvailable() == 0)
        return;
    m_dispatchQueued = true;
    QMetaObject::invokeMethod(this, &SerialLine::dispatchQueued, Qt::QueuedConnection);
}

void SerialLine::dispatchQueued()
{
    m_dispatchQueued = false;
    dispatch();
}

void SerialLine::dispatch()
{
    if (m_receiveHeld || m_inDispatch || !isOpen())
        return;
    const qint64 waiting = m_port->bytesAvailable();
    if (waiting == 0)
        return;
    {
        m_inDispatch = true;
        const auto leave = qScopeGuard([this] { m_inDispatch = false; });
        emit bytesReceived(static_cast<int>(waiting));
    }
    // QSerialPort hands queued bytes to the device only when the event loop
    // next polls it, after whatever else is pending (repaints): start on the
    // answer at once, without waiting, as soon as the handler is done.
    if (isOpen() && !m_lineLost && m_port->bytesToWrite() > 0)
        m_port->flush();
    scheduleDispatch();
}

void SerialLine::onPortError(QSerialPort::SerialPortError error)
{
    // Time-outs of the waits above and refused modem lines leave the line working.
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError
        && error != QSerialPort::WriteError)
        return;
    if (!isOpen() || m_lineLost || m_lossCheckQueued)
        return;
    // A failed read can also be a read notification that arrives after
    // readAvailable() has taken its bytes: the read finds nothing, as on a line
    // that is gone, and QSerialPort may stop reading. Only a line that is
    // gone fails again at once; a working one is read again.
    const bool confirm = error != QSerialPort::WriteError;
    if (!confirm)
        m_lineLost = true;
    // Once the device is gone QSerialPort reports the error again and again
    // while the port stays open. Act from the event loop, not inside
    // QSerialPort's own call.
    m_lossCheckQueued = true;
    const quint64 openCount = m_openCount;
    QMetaObject::invokeMethod(
        this,
        [this, openCount, confirm] {
            if (openCount != m_openCount || !isOpen()) {
                m_lossCheckQueued = false;
                return;
            }
            const bool gone = !confirm || readFailsAgain();
            m_lossCheckQueued = false;
            if (!gone) {
                // Setting the read buffer size makes QSerialPort read again.
                m_port->setReadBufferSize(m_port->readBufferSize());
                scheduleDispatch();
                return;
            }
            m_lineLost = true;
            close();
            emit connectionLost();
        },
        Qt::QueuedConnection);
}

bool SerialLine::readFailsAgain()
{
    m_port->clearError();
    ++m_portWaits;
    m_port->waitForReadyRead(0);
    --m_portWaits;
    const QSerialPort::SerialPortError error = m_port->error();
    m_port->clearError();
    return error == QSerialPort::ReadError || error == QSerialPort::ResourceError;
}

} // namespace norvane
