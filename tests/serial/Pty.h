#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

namespace norvane {
class SerialLine;
}

namespace norvane::test {

// A pseudo-terminal pair whose master side plays the device. The slave side
// is what the port opens; the pair also keeps a slave descriptor of its own,
// opened before the port, to look at the line settings and at what waits in
// the slave's input queue. It never reads from it.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool IsValid() const { return m_master >= 0 && m_slave >= 0; }
    QString SlavePath() const { return m_slavePath; }

    // Sends bytes as the device.
    void Write(const QByteArray& bytes);
    // What the port has sent so far, without waiting.
    QByteArray ReadNow();
    // Collects what the port sends, running the event loop, until count bytes
    // have come or timeoutMs has passed.
    QByteArray Read(qsizetype count, int timeoutMs = 5000);

    // Bytes in the slave's input queue: sent by the device, not yet taken by the port.
    int Pending() const;
    // Waits, without running the event loop, until count bytes wait in the
    // slave's input queue; so the port cannot take them meanwhile.
    bool WaitPending(int count, int timeoutMs = 5000) const;

    termios SlaveSettings() const;

    // The device goes away, as when an adapter is pulled.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};

// Points the port's device at the pair's slave side and opens it.
void OpenOn(SerialLine& port, const Pty& pty);

} // namespace norvane::test
