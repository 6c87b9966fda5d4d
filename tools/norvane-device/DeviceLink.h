#pragma once

#include "tools/norvane-device/LineFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace norvane::device {

using Clock = std::chrono::steady_clock;

struct LinkOptions {
    QString path;      // a serial device to open (--port) ...
    QString ptyLink;   // ... or the link to make to a pseudo-terminal of our own (--pty)
    std::optional<std::chrono::milliseconds> waitOpen; // --pty: how long the PC may take to open it
    LineFormat line;
    bool bytePace = false; // write at the line's character rate
    int pieces = 1;        // cut each message into up to this many pieces
};

// The device's end of the line, used in blocking mode: a message goes out by
// its write plan and the caller then waits for the PC's answer. Failures of
// the line while open throw ProtocolError. SerialPortLink and PtyLink are the
// two kinds of line.
class DeviceLink {
public:
    explicit DeviceLink(LinkOptions options);
    virtual ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    virtual void close() = 0;

    // Sends message so that the PC never holds one of the recognised counts
    // (recognisedCounts()) before the whole message is there; returns once
    // its last byte has been handed to the system.
    void send(const QByteArray &message, const QList<int> &recognised);
    Clock::time_point lastSent() const { return m_lastSent; }

    // Waits up to timeout for a received byte that has not been taken yet;
    // the moment one was there, or nothing when the time ran out.
    std::optional<Clock::time_point> waitForByte(std::chrono::milliseconds timeout);
    // Received bytes not taken yet, as far as they have come in by now.
    qint64 available() { return buffered(); }
    QByteArray take(qint64 maxBytes);

    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }

protected:
    const LinkOptions &options() const { return m_options; }

    // Hands size bytes to the system, returning once it has taken them all.
    virtual void write(const char *data, qint64 size) = 0;
    // Waits up to milliseconds for more bytes to come in (they then count in
    // buffered()); returns at once when some are there already.
    virtual void waitForInput(int milliseconds) = 0;
    virtual qint64 buffered() = 0;
    virtual QByteArray read(qint64 maxBytes) = 0;

private:
    LinkOptions m_options;
    Clock::time_point m_lastSent{};
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
};

// How long the system may take to accept bytes before the line counts as stuck.
inline constexpr std::chrono::milliseconds WriteTimeout{5000};

// Milliseconds from now to deadline, never below 0.
int remainingMs(Clock::time_point deadline);

} // namespace norvane::device
