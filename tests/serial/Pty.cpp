/*
 * Plays the device at the far end of a serial line with a pseudo-terminal. Bytes written to the
 * master reach the port as input, and what the port sends is read back from the master, while the
 * extra slave descriptor serves to inspect settings and waiting input. If opening fails, the
 * descriptors keep -1, so check IsValid() first.
 */
#include "Pty.h"

#include "serial/SerialLine.h"
#include "tests/support/PtyPairOpening.h"

#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace norvane::test {

Pty::Pty()
{
    const PtyMasterSide side = OpenPtyMaster();
    m_master = side.master;
    if (m_master < 0)
        return;
    m_slavePath = side.slavePath;
    // O_NOCTTY keeps the terminal from becoming the test process's controlling one.
    m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

Pty::~Pty()
{
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void Pty::Write(const QByteArray& bytes)
{
    // A write may take part of the bytes; a full buffer or an interrupt means another try.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            QFAIL("writing to the pseudo-terminal master failed");
        if (n > 0)
            done += n;
    }
}

QByteArray Pty::ReadNow()
{
    return ReadAvailable(m_master);
}

QByteArray Pty::Read(qsizetype count, int timeoutMs)
{
    return ReadAtLeast(m_master, count, timeoutMs, 5);
}

int Pty::Pending() const
{
    return PendingInput(m_slave);
}

bool Pty::WaitPending(int count, int timeoutMs) const
{
    return WaitPendingInput(m_slave, count, timeoutMs, 1000);
}

termios Pty::SlaveSettings() const
{
    termios settings{};
    tcgetattr(m_slave, &settings);
    return settings;
}

void Pty::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Keeps the destructor from closing the same number twice.
    m_master = -1;
}

void OpenOn(SerialLine& port, const Pty& pty)
{
    const QString path = pty.SlavePath();
    port.setDeviceResolver([path](const QString&) { return path; });
    port.open();
}

} // namespace norvane::test
