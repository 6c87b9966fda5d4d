/*
 * Plays the device on the master side of a pseudo-terminal whose slave is reached by its path. A
 * second descriptor on the slave, the watcher, serves to count the input waiting there, so
 * OpenWatcher() comes before Pending() and WaitPending().
 */
#include "DevicePty.h"

#include "tests/support/PtyPairOpening.h"

#include <QDeadlineTimer>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace norvane::test {

DevicePty::DevicePty()
{
    const PtyMasterSide side = OpenPtyMaster();
    m_master = side.master;
    m_slavePath = side.slavePath;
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
        // The terminal may take only part of the bytes or none for now. qWait runs the event loop
        // meanwhile, so a reader in this same thread can drain them.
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
    return ReadAvailable(m_master);
}

QByteArray DevicePty::Read(qsizetype count, int timeoutMs)
{
    return ReadAtLeast(m_master, count, timeoutMs, 2);
}

bool DevicePty::HungUp() const
{
    // On Linux the master reports POLLHUP once the last slave descriptor is closed, so an open
    // watcher keeps this false.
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
    return PendingInput(m_watcher);
}

bool DevicePty::WaitPending(int count, int timeoutMs) const
{
    return WaitPendingInput(m_watcher, count, timeoutMs, 500);
}

void DevicePty::CloseMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Marks it closed, so the destructor does not close the descriptor number again.
    m_master = -1;
}

} // namespace norvane::test
