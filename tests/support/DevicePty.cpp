/*
 * Opens and works a pseudo-terminal pair through two descriptors: m_master carries the traffic,
 * while m_slave, when held, serves for inspection and keeps the line from hanging up. The
 * constructor sets m_master after grantpt() and unlockpt() have succeeded, so -1 marks a pair that
 * never came about. write() and read() retry on the non-blocking master and run the event loop
 * between tries, so a port in the same process can do its part; waitPending() sleeps instead.
 */
#include "DevicePty.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace norvane::test {

namespace {

// Everything that can be read from the non-blocking descriptor right now.
QByteArray readAvailable(int fd)
{
    QByteArray result;
    char chunk[4096];
    ssize_t n;
    // Ends when the queue is drained (EAGAIN) and equally on an error or end of file, so callers
    // see a short or empty result, not the reason.
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    return result;
}

} // namespace

DevicePty::DevicePty(Slave slave)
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
    // Without raw mode the terminal layer could echo bytes, hold them back until a line end and
    // act on some control bytes.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(ptsname(master));
    m_master = master;
    if (slave == Slave::Held) {
        m_slaveAsked = true;
        holdSlave();
    }
}

DevicePty::~DevicePty()
{
    releaseSlave();
    closeMaster();
}

bool DevicePty::isValid() const
{
    return m_master >= 0 && (!m_slaveAsked || m_slave >= 0);
}

void DevicePty::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    const QDeadlineTimer deadline(5000);
    while (done < bytes.size() && !deadline.hasExpired()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        // EAGAIN means that the line is full for now; the wait below lets a reader in this process
        // drain it.
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            QFAIL("writing to the pseudo-terminal master failed");
        if (n > 0)
            done += n;
        else
            QTest::qWait(1);
    }
    QVERIFY2(done == bytes.size(), "the program did not take the bytes");
}

QByteArray DevicePty::readNow()
{
    return readAvailable(m_master);
}

QByteArray DevicePty::read(qsizetype count, int timeoutMs)
{
    QByteArray result = readAvailable(m_master);
    const QDeadlineTimer deadline(timeoutMs);
    while (result.size() < count && !deadline.hasExpired()) {
        QTest::qWait(2);
        result += readAvailable(m_master);
    }
    return result;
}

bool DevicePty::hungUp() const
{
    // poll() reports POLLHUP without being asked for it, and skips a closed master (-1), which
    // gives false.
    pollfd entry{m_master, POLLIN, 0};
    return ::poll(&entry, 1, 0) >= 0 && (entry.revents & POLLHUP) != 0;
}

bool DevicePty::holdSlave()
{
    if (m_slave < 0 && m_master >= 0)
        m_slave = ::open(QFile::encodeName(m_slavePath).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return m_slave >= 0;
}

void DevicePty::releaseSlave()
{
    if (m_slave >= 0)
        ::close(m_slave);
    m_slave = -1;
}

int DevicePty::pending() const
{
    Q_ASSERT(m_slave >= 0);
    int count = 0;
    ioctl(m_slave, FIONREAD, &count);
    return count;
}

bool DevicePty::waitPending(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (pending() < count) {
        if (deadline.hasExpired())
            return false;
        // qWait() would run the event loop, and a port in this process could then take the bytes
        // being counted.
        usleep(500);
    }
    return true;
}

termios DevicePty::slaveSettings() const
{
    Q_ASSERT(m_slave >= 0);
    termios settings{};
    tcgetattr(m_slave, &settings);
    return settings;
}

void DevicePty::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace norvane::test
