#include "DevicePty.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace norvane::test {

DevicePty::DevicePty()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return;
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(ptsname(master));
    m_master = master;
}

DevicePty::~DevicePty()
{
    CloseWatcher();
    CloseMaster();
}

void DevicePty::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    const QDeadlineTimer deadline(5000);
    while (done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            QFAIL("writing to the pseudo-terminal master failed");
        if (n > 0)
            done += n;
        else
            QTest::qWait(1);
    }
    QVERIFY2(done == bytes.size(), "the program did not take the device's bytes");
}

QByteArray DevicePty::ReadNow()
{
    QByteArray result;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(m_master, chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    return result;
}

QByteArray DevicePty::Read(qsizetype count, int timeoutMs)
{
    QByteArray result = ReadNow();
    const QDeadlineTimer deadline(timeoutMs);
    while (result.size() < count && !deadline.hasExpired()) {
        QTest::qWait(2);
        result += ReadNow();
    }
    return result;
}

bool DevicePty::HungUp() const
{
    pollfd entry{m_master, POLLIN, 0};
    return ::poll(&entry, 1, 0) >= 0 && (entry.revents & POLLHUP) != 0;
}

void DevicePty::OpenWatcher()
{
    if (m_watcher < 0)
        m_watcher = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
}

void DevicePty::CloseWatcher()
{
    if (m_watcher >= 0)
        ::close(m_watcher);
    m_watcher = -1;
}

int DevicePty::Pending() const
{
    int count = 0;
    ioctl(m_watcher, FIONREAD, &count);
    return count;
}

bool DevicePty::WaitPending(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (Pending() < count) {
        if (deadline.hasExpired())
            return false;
        usleep(500);
    }
    return true;
}

void DevicePty::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace norvane::test
