#pragma once

#include "serial/EVaCommError.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

#include <functional>

namespace norvane {

// Status line for a port whose device went away while it was open.
inline constexpr char ConnectionLostText[] = "Utracono połączenie z portem szeregowym.";

// The program's serial port: the line settings the operator chooses, a
// bounded write queue and receive events that run on the GUI thread one at a
// time. The line always runs without flow control; DTR and RTS are raised
// while the port is open where the device supports them.
class VaComm : public QObject {
    Q_OBJECT

public:
    // Size of the write queue and how long a write waits for room in it.
    static constexpr qint64 WriteQueueSize = 2048;
    static constexpr int WriteTimeoutMs = 1000;

    // Maps a port name ("COM1") to the device to open; an empty result
    // means no mapping, and DefaultDevicePath applies.
    using DeviceResolver = std::function<QString(const QString& deviceName)>;

    explicit VaComm(QObject* parent = nullptr);
    ~VaComm() override;

    // Line settings; they reach the device at the next Open.
    QString DeviceName() const { return m_deviceName; }
    // Throws EVaCommError while the port is open.
    void SetDeviceName(const QString& name);
    qint32 Baudrate() const { return m_baudrate; }
    void SetBaudrate(qint32 baudrate) { m_baudrate = baudrate; }
    QSerialPort::DataBits Databits() const { return m_databits; }
    void SetDatabits(QSerialPort::DataBits databits) { m_databits = databits; }
    QSerialPort::Parity Parity() const { return m_parity; }
    void SetParity(QSerialPort::Parity parity) { m_parity = parity; }
    QSerialPort::StopBits Stopbits() const { return m_stopbits; }
    void SetStopbits(QSerialPort::StopBits stopbits) { m_stopbits = stopbits; }

    // Asked at every Open with DeviceName.
    void SetDeviceResolver(DeviceResolver resolver);

    // Throws EVaCommError when the port is already open or the device cannot
    // be opened with these settings; the port is then closed. A failed open's
    // error carries the diagnosis of the device.
    void Open();
    // Bytes still in the write queue are dropped; no receive event follows.
    void Close();
    bool IsOpen() const;

    // Queue bytes for sending and return at once. False, with nothing queued,
    // while the port is closed or its device has gone. When the queue has no room the call waits up
    // to WriteTimeoutMs for it and then throws EVaCommError, queuing nothing.
    bool WriteByte(quint8 byte);
    bool WriteString(const QByteArray& data);

    // Waits up to msecs, without running the event loop, until every queued
    // byte has been handed to the device; a front end that ends on its own
    // (not by Reset) lets its last answer go before it closes the port. True
    // when every queued byte went, on a port still open.
    bool WaitForWritten(int msecs);

    // Every byte received and not yet read, oldest first; empty when closed.
    QByteArray ReadAvailable();

    // While held, received bytes wait in the port and no RxChar is raised;
    // releasing delivers what waits. Holding outlasts Close and Open.
    void SetReceiveHeld(bool held);

signals:
    // Received bytes are waiting; count is how many there were at dispatch.
    // Raised on the GUI thread, never while another RxChar is still running:
    // bytes that arrive meanwhile are announced by a later RxChar.
    void RxChar(int count);
    // The device went away while open; the port has been closed. Raised at
    // most once per Open.
    void ConnectionLost();

private:
    void ScheduleDispatch();
    void Dispatch();
    void OnPortError(QSerialPort::SerialPortError error);
    // Reads once more: true when that fails too, as it does on a line that is gone.
    bool ReadFailsAgain();

    QSerialPort* m_port;
    DeviceResolver m_resolver;

    QString m_deviceName = QStringLiteral("COM1");
    qint32 m_baudrate = QSerialPort::Baud19200;
    QSerialPort::DataBits m_databits = QSerialPort::Data8;
    QSerialPort::Parity m_parity = QSerialPort::EvenParity;
    QSerialPort::StopBits m_stopbits = QSerialPort::OneStop;

    bool m_receiveHeld = false;
    bool m_dispatchQueued = false;
    bool m_inDispatch = false;
    bool m_lineLost = false;
    bool m_lossCheckQueued = false;
    quint64 m_openCount = 0;
};

} // namespace norvane
