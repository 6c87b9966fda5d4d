#pragma once

#include "serial/SerialLineError.h"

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
class SerialLine : public QObject {
    Q_OBJECT

public:
    // Size of the write queue and how long a write waits for room in it.
    static constexpr qint64 WriteQueueSize = 2048;
    static constexpr int WriteTimeoutMs = 1000;

    // Maps a port name ("COM1") to the device to open; an empty result
    // means no mapping, and defaultDevicePath applies.
    using DeviceResolver = std::function<QString(const QString& deviceName)>;

    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;

    // Line settings; they reach the device at the next open().
    QString deviceName() const { return m_deviceName; }
    // Throws SerialLineError while the port is open.
    void setDeviceName(const QString& name);
    qint32 baudRate() const { return m_baudrate; }
    void setBaudRate(qint32 baudrate) { m_baudrate = baudrate; }
    QSerialPort::DataBits dataBits() const { return m_databits; }
    void setDataBits(QSerialPort::DataBits databits) { m_databits = databits; }
    QSerialPort::Parity parity() const { return m_parity; }
    void setParity(QSerialPort::Parity parity) { m_parity = parity; }
    QSerialPort::StopBits stopBits() const { return m_stopbits; }
    void setStopBits(QSerialPort::StopBits stopbits) { m_stopbits = stopbits; }

    // Asked at every open() with deviceName().
    void setDeviceResolver(DeviceResolver resolver);
    // The device that open() opens for deviceName().
    QString devicePath() const;

    // Throws SerialLineError when the port is already open or the device cannot
    // be opened with these settings; the port is then closed. A failed open's
    // error carries the diagnosis of the device.
    void open();
    // Bytes still in the write queue are dropped; no receive event follows.
    void close();
    bool isOpen() const;

    // Send bytes, or queue what the device does not take at once, and return
    // at once. False, with nothing queued,
    // while the port is closed or its device has gone. When the queue has no room the call waits up
    // to WriteTimeoutMs for it and then throws SerialLineError, queuing nothing.
    bool writeByte(quint8 byte);
    bool writeString(const QByteArray& data);

    // Waits up to msecs, without running the event loop, until every queued
    // byte has been handed to the device; a front end that ends on its own
    // (not by Reset) lets its last answer go before it closes the port. True
    // when every queued byte went, on a port still open.
    bool waitForWritten(int msecs);

    // Every byte received and not yet read, oldest first, also what the
    // device holds that the event loop has not taken yet; empty when closed.
    QByteArray readAvailable();
    // What the port has taken from the device and not yet read, without
    // asking the device again: the bytes a bytesReceived announced, with any
    // that came along. Empty when closed.
    QByteArray readTaken();

    // While held, received bytes wait in the port and no bytesReceived is raised;
    // releasing delivers what waits. Holding outlasts close() and open().
    void setReceiveHeld(bool held);

signals:
    // Received bytes are waiting; count is how many there were at dispatch.
    // Raised on the GUI thread, right from the port's read notification, never
    // while another bytesReceived is still running nor inside one of the
    // port's waits: bytes that arrive meanwhile are announced by a later
    // bytesReceived.
    void bytesReceived(int count);
    // The device went away while open; the port has been closed. Raised at
    // most once per open().
    void connectionLost();

private:
    void onReadyRead();
    void scheduleDispatch();
    void dispatchQueued();
    void dispatch();
    void onPortError(QSerialPort::SerialPortError error);
    // Reads once more: true when that fails too, as it does on a line that is gone.
    bool readFailsAgain();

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
    // Inside a wait of the port for its device, which reads on the way.
    int m_portWaits = 0;
    bool m_lineLost = false;
    bool m_lossCheckQueued = false;
    quint64 m_openCount = 0;
};

} // namespace norvane
