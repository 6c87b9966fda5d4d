#pragma once

#include "tools/norvane-device/DeviceLink.h"
#include "tools/norvane-device/PtyMaster.h"

#include <chrono>
#include <optional>

namespace norvane::device {

// The line as a pseudo-terminal of the simulator's own (--pty): no second
// serial port is needed. The PC program opens the slave through the link;
// the exchange starts only once it has, and the link goes when the link
// object is closed or destroyed.
class PtyLink : public DeviceLink {
public:
    explicit PtyLink(LinkOptions options);
    ~PtyLink() override;

    PtyMaster::Made make(QString *error);
    QString slavePath() const { return m_pty.slavePath(); }

    // Waits until the PC program has opened the slave as its serial port; false
    // when limit ran out first (no limit: waits for as long as it takes).
    bool waitForOpen(std::optional<std::chrono::milliseconds> limit);

    // Gives the PC the time to read what was sent (closing the master would
    // discard it) and to act on it after its settle time, then removes the
    // link and closes the pseudo-terminal.
    void close() override;

protected:
    void write(const char *data, qint64 size) override;
    void waitForInput(int milliseconds) override;
    qint64 buffered() override;
    QByteArray read(qint64 maxBytes) override;

private:
    void throwIfPcClosed();
    void receive(int milliseconds);

    PtyMaster m_pty;
    QByteArray m_received;
    Clock::time_point m_lastWrite{};
};

} // namespace norvane::device
