/*
 * Opens the master side of a pseudo-terminal and reads from such descriptors with time limits.
 * ReadAtLeast() keeps the event loop running while it waits; WaitPendingInput() blocks the thread
 * and leaves the bytes queued.
 */
#include "PtyPairOpening.h"

#include <QDeadlineTimer>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace norvane::test {

PtyMasterSide OpenPtyMaster()
{
    PtyMasterSide side;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return side;
    // The slave side cannot be opened until both calls succeed.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return side;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios raw{};
    tcgetattr(master, &raw);
    // Raw mode stops the terminal from echoing bytes or translating carriage returns.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    side.slavePath = QString::fromLocal8Bit(ptsname(master));
    side.master = master;
    return side;
}

QByteArray ReadAvailable(int fd)
{
    QByteArray result;
    char chunk[4096];
    ssize_t n;
    // An empty queue ends the loop with -1, which needs O_NONBLOCK; a blocking descriptor would
    // hang here.
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    return result;
}

QByteArray ReadAtLeast(int fd, qsizetype count, int timeoutMs, int pollMs)
{
    QByteArray result = ReadAvailable(fd);
    const QDeadlineTimer deadline(timeoutMs);
    while (result.size() < count && !deadline.hasExpired()) {
        QTest::qWait(pollMs);
        result += ReadAvailable(fd);
    }
    // May hold more than count, or less after the time-out.
    return result;
}

int PendingInput(int fd)
{
    int count = 0;
    ioctl(fd, FIONREAD, &count);
    return count;
}

bool WaitPendingInput(int fd, int count, int timeoutMs, int pauseUs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (PendingInput(fd) < count) {
        if (deadline.hasExpired())
            return false;
        usleep(static_cast<useconds_t>(pauseUs));
    }
    return true;
}

} // namespace norvane::test
