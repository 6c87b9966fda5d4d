#include "Pty.h"

#include "serial/VaComm.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace norvane::test {

Pty::Pty()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    termios raw{};
    tcgetattr(m_master, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_master, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

Pty::~Pty()
{
    CloseMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void Pty::Write(const QByteArray& bytes)
{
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
    QByteArray result;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(m_master, chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    return result;
}

QByteArray Pty::Read(qsizetype count, int timeoutMs)
{
    QByteArray result = ReadNow();
    const QDeadlineTimer deadline(timeoutMs);
    while (result.size() < count && !deadline.hasExpired()) {
        QTest::qWait(5);
        result += ReadNow();
    }
    return result;
}

int Pty::Pending() const
{
    int count = 0;
    ioctl(m_slave, FIONREAD, &count);
    return count;
}

bool Pty::WaitPending(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (Pending() < count) {
        if (deadline.hasExpired())
            return false;
        usleep(1000);
    }
    return true;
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
    m_master = -1;
}

void OpenOn(VaComm& port, const Pty& pty)
{
    const QString path = pty.SlavePath();
    port.SetDeviceResolver([path](const QString&) { return path; });
    port.Open();
}

} // namespace norvane::test
