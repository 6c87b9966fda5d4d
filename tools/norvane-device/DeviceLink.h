#pragma once

#include "tools/norvane-device/LineFormat.h"
#include "tools/norvane-device/LineModel.h"
#include "tools/norvane-device/ReceivePacing.h"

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
    LineModelOptions model; // how the line cuts and paces messages
};

// The device's end of the line, used in blocking mode: a message goes out in
// the pieces and at the pace its line model gives, and the caller then waits
// for the PC's answer. With a paced model the PC's bytes count as arrived
// only when a real line would have carried them (ReceivePacing). Failures of
// the line while open throw ProtocolError. SerialPortLink and PtyLink are the
// two kinds of line.
class DeviceLink {
public:
    explicit DeviceLink(LinkOptions options);
    virtual ~DeviceLink();
    DeviceLink(const DeviceLink &) = delete;
    DeviceLink &operator=(const DeviceLink &) = delete;

    virtual void close() = 0;

    // Sends message as the line model cuts and paces it; returns once its
    // last piece has been handed to the system.
    void send(const QByteArray &message) { sendBackToBack({message}); }
    // Sends messages one right after the other: on a paced line as one
    // stream of bytes, with Whole each in a write of its own.
    void sendBackToBack(const QList<QByteArray> &messages);
    // When the last piece sent was handed to the system.
    Clock::time_point lastSent() const { return m_lastSent; }
    // Throws ProtocolError when an answer to what arrived before the last
    // piece of what had been handed over: the PC acted on part of it.
    void checkNotEarly(Clock::time_point answerArrival, const QString &what) const;

    // Waits up to timeout for a received byte that has not been taken yet to
    // arrive; the moment it arrived, or nothing when the time ran out.
    std::optional<Clock::time_point> waitForByte(std::chrono::milliseconds timeout);
    // The same once the exchange is over and the device only listens for
    // silence: a PC that has closed its port (or a line that went) counts as
    // silent, since no byte can follow.
    std::optional<Clock::time_point> waitForByteOrEnd(std::chrono::milliseconds timeout);
    // Received bytes not taken yet that have arrived by now.
    qint64 available();
    // Up to maxBytes of the bytes that have arrived by now.
    QByteArray take(qint64 maxBytes);

    qint64 bytesSent() const { return m_bytesSent; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    std::chrono::nanoseconds characterTime() const { return m_options.line.characterTime(); }
    // What the line model added after the last bytes of the messages sent.
    std::chrono::nanoseconds handOverDelays() const { return m_handOverDelays; }
    // The pauses the line model left inside the messages sent.
    std::chrono::nanoseconds linePauses() const { return m_linePauses; }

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
    // Moves what the system has received, waiting up to milliseconds for
    // it, into the bytes not taken yet, each with its arrival.
    void collect(int milliseconds);
    qint64 arrivedBy(Clock::time_point moment) const;

    LinkOptions m_options;
    LineModel m_model;
    ReceivePacing m_pacing;
    QByteArray m_pending;
    QList<Clock::time_point> m_arrivals; // one per byte of m_pending
    Clock::time_point m_lastSent{};
    std::chrono::nanoseconds m_handOverDelays{0};
    std::chrono::nanoseconds m_linePauses{0};
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
};

// How long the system may take to accept bytes before the line counts as stuck.
inline constexpr std::chrono::milliseconds WriteTimeout{5000};

// Milliseconds from now to deadline, never below 0.
int remainingMs(Clock::time_point deadline);

} // namespace norvane::device
