#pragma once

#include "tools/norvane-device/DeviceLink.h"

#include <QSerialPort>

namespace norvane::device {

// The line as a serial device that exists already (--port): a serial adapter
// joined to the PC by a cable, or a pseudo-terminal slave made by others.
class SerialPortLink : public DeviceLink {
public:
    explicit SerialPortLink(LinkOptions options);
    ~SerialPortLink() override;

    bool open(QString *error);
    void close() override;

protected:
    void write(const char *data, qint64 size) override;
    void waitForInput(int milliseconds) override;
    qint64 buffered() override { return m_port.bytesAvailable(); }
    QByteArray read(qint64 maxBytes) override { return m_port.read(maxBytes); }

private:
    void throwIfLineFailed();

    QSerialPort m_port;
};

} // namespace norvane::device
