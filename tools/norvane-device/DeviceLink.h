#pragma once

#include "tools/norvane-device/LineFormat.h"

#include <QByteArray>
#include <QList>
#include <QSerialPort>
#include <QString>

#include <chrono>
#include <optional>

namespace norvane::device {

using Clock = std::chrono::steady_clock;

struct LinkOptions {
    QString path;
    LineFormat line;
    bool bytePace = false; // write at the line's character rate
    int pieces = 1;        // cut each message into up to this many pieces
};

// The device's end of the serial line, used in blocking mode: a message goes
// out by its write plan and the caller then waits for the PC's answer.
// Failures of the line while open throw ProtocolError.
class DeviceLink {
public:
    explicit DeviceLink(LinkOptions options);

    bool open(QString *error);
    void close();

    // Sends message so that the PC never holds one of the recognised counts
    // (recognisedCounts()) before the whole message is there; returns once
    // its last byte has been handed to the system.
    void send(const QByteArray &message, const QList<int> &recognised);
    Clock::time_point lastSent() const { return m_lastSent; }

    // Waits up to timeout for a received byte that has not been taken yet;
    // the moment one was there, or nothing when the time ran out.
    std::optional<Clock::time_point> waitForByte(std::chrono::milliseconds timeout);
    qint64 available() const { return m_port.bytesAvailable(); }
    QByteArray take(qint64 maxBytes);

    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }

private:
    void throwIfLineFailed();

    LinkOptions m_options;
    QSerialPort m_port;
    Clock::time_point m_lastSent{};
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
};

} // namespace norvane::device
