/*
 * Creates a pseudo-terminal, puts a symbolic link to it in place and moves bytes over its master
 * end. The master never blocks; poll() does the waiting for both directions. close() undoes
 * everything and also serves make() to back out of a failure. A termination signal bypasses
 * close(), so a handler removes the link from its own copies of the paths, which hold one link at
 * a time.
 */
#include "tools/norvane-device/PtyMaster.h"

#include <QFile>

#include <chrono>
#include <csignal>
#include <cstring>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace norvane::device {

namespace {

// The link a termination signal removes: written before the handlers are
// armed, read only by them.
char g_link[4096];
char g_target[256];
std::size_t g_targetLength = 0;
// The type a signal handler may read while the program changes it.
volatile std::sig_atomic_t g_armed = 0;
constexpr int TerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: the link may have been replaced by another
// simulator meanwhile, and that one's is not ours to remove.
bool linkLeadsTo(const char *link, const char *target, std::size_t targetLength)
{
    char seen[sizeof g_target];
    // readlink() writes no terminator, hence the comparison by length. Its -1 on failure matches
    // no length.
    const ssize_t length = ::readlink(link, seen, sizeof seen);
    return length == ssize_t(targetLength) && std::memcmp(seen, target, targetLength) == 0;
}

extern "C" void removeLinkAndEnd(int signal)
{
    if (g_armed && linkLeadsTo(g_link, g_target, g_targetLength))
        ::unlink(g_link);
    // With the default action restored, the raised signal ends the process as it would have
    // without a handler, and the parent sees that signal as the cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void armLinkRemoval(const QByteArray &link, const QByteArray &target)
{
    // A path that does not fit leaves the handlers unarmed; the link then goes only through
    // close().
    if (std::size_t(link.size()) >= sizeof g_link || std::size_t(target.size()) >= sizeof g_target)
        return;
    std::memcpy(g_link, link.constData(), std::size_t(link.size()) + 1);
    std::memcpy(g_target, target.constData(), std::size_t(target.size()) + 1);
    g_targetLength = std::size_t(target.size());
    // Set before the handlers are installed, so the first signal finds complete data. On a
    // repeated make() they are already in place, and this flag alone puts them back to work.
    g_armed = 1;
    for (int signal : TerminationSignals) {
        struct sigaction current {};
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_handler = removeLinkAndEnd;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

// Reads errno, so it must run right after the failed call, before a close() or unlink() can change
// it.
QString systemError(const QString &what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

bool PtyMaster::supported()
{
    return true;
}

PtyMaster::~PtyMaster()
{
    close();
}

PtyMaster::Made PtyMaster::make(const QString &linkPath, QString *error)
{
    close();
    const QByteArray link = QFile::encodeName(linkPath);
    struct stat existing {};
    // lstat() looks at the link itself, so one left behind is replaced even when its target is
    // gone, while a file or directory stays untouched.
    if (::lstat(link.constData(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        *error = QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath);
        return Made::LinkOccupied;
    }
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0) {
        *error = systemError(QStringLiteral("cannot create a pseudo-terminal"));
        return Made::Failed;
    }
    const char *slave = nullptr;
    // The chain stops at the first failure, so errno belongs to that call. The slave must be
    // unlocked before it can be opened below.
    if (::fcntl(m_master, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(m_master, F_SETFL, O_NONBLOCK) != 0
        || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || (slave = ::ptsname(m_master)) == nullptr) {
        *error = systemError(QStringLiteral("cannot set up the pseudo-terminal"));
        close();
        return Made::Failed;
    }
    m_slavePath = QFile::decodeName(slave);
    // Held open for the whole life of the link: on Linux, reading the master fails while no one
    // has the slave open. It also serves the queries in slaveInUse() and unreadBySlave().
    m_slave = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slave < 0) {
        *error = systemError(QStringLiteral("cannot open %1").arg(m_slavePath));
        close();
        return Made::Failed;
    }
    // A new link beside the old one, renamed over it: the path never goes missing.
    const QByteArray target = QFile::encodeName(m_slavePath);
    // The process number keeps two simulators from using the same temporary name; a leftover of
    // that name is removed first, since symlink() does not overwrite.
    const QByteArray fresh = link + ".new-" + QByteArray::number(qint64(::getpid()));
    ::unlink(fresh.constData());
    if (::symlink(target.constData(), fresh.constData()) != 0) {
        *error = systemError(QStringLiteral("cannot make the link %1").arg(linkPath));
        close();
        return Made::Failed;
    }
    if (::rename(fresh.constData(), link.constData()) != 0) {
        *error = systemError(QStringLiteral("cannot make the link %1").arg(linkPath));
        ::unlink(fresh.constData());
        close();
        return Made::Failed;
    }
    // Set only once the link is in place, so that close() after an earlier failure leaves whatever
    // is at the path alone.
    m_linkPath = linkPath;
    armLinkRemoval(link, target);
    return Made::Ok;
}

bool PtyMaster::slaveInUse() const
{
    termios settings {};
    if (m_slave < 0 || ::tcgetattr(m_slave, &settings) != 0)
        return false;
    // A new pseudo-terminal starts with line editing and echo on, and a program that uses it as a
    // serial port switches both off. The answer turns false again when either is switched back on.
    return (settings.c_lflag & (ICANON | ECHO)) == 0;
}

qint64 PtyMaster::unreadBySlave() const
{
    int count = 0;
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &count) != 0)
        return 0;
    return count;
}

qint64 PtyMaster::receive(QByteArray *into, int milliseconds, QString *error)
{
    pollfd readable{m_master, POLLIN, 0};
    const int ready = ::poll(&readable, 1, milliseconds);
    if (ready < 0 && errno != EINTR) {
        *error = systemError(QStringLiteral("cannot wait for the pseudo-terminal"));
        return -1;
    }
    // A wait ended by a signal counts like one that ran out: no bytes, no error.
    if (ready <= 0)
        return 0;
    qint64 total = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_master, buffer, sizeof buffer);
        if (count > 0) {
            into->append(buffer, count);
            total += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // An error after some bytes is held back: the bytes are reported now, and a lasting error
        // shows on the next call.
        if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK || total > 0)
            return total;
        *error = systemError(QStringLiteral("cannot read the pseudo-terminal"));
        return -1;
    }
}

bool PtyMaster::send(const char *data, qint64 size, int timeoutMs, QString *error)
{
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole message; partial writes do not extend it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
        const ssize_t count = ::write(m_master, data, std::size_t(size));
        if (count > 0) {
            data += count;
            size -= count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            *error = systemError(QStringLiteral("cannot write to the pseudo-terminal"));
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd writable{m_master, POLLOUT, 0};
        // The time left is tested first, because poll() would wait forever on a negative value. An
        // interrupted poll() just leads to another write attempt under the same deadline.
        if (left <= 0 || ::poll(&writable, 1, int(left)) == 0) {
            *error = QStringLiteral("the pseudo-terminal took no bytes for %1 ms").arg(timeoutMs);
            return false;
        }
    }
    return true;
}

void PtyMaster::close()
{
    if (!m_linkPath.isEmpty()) {
        // Disarmed first, so that a signal from here on leaves the link to this function.
        g_armed = 0;
        const QByteArray link = QFile::encodeName(m_linkPath);
        const QByteArray target = QFile::encodeName(m_slavePath);
        if (linkLeadsTo(link.constData(), target.constData(), std::size_t(target.size())))
            ::unlink(link.constData());
        m_linkPath.clear();
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // Marks both ends as closed: the destructor may call this again, and the old numbers could by
    // then belong to other files.
    m_slave = -1;
    m_master = -1;
}

} // namespace norvane::device
