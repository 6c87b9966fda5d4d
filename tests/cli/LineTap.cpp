#include "LineTap.h"

#include "tests/support/DevicePty.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool hungUp(int fd)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) >= 0 && (entry.revents & POLLHUP) != 0;
}

// What can be read now; false once the far side has gone.
bool readNow(int fd, QByteArray &into)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, n);
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    }
}

// Hands over what the descriptor takes now and keeps the rest.
void writeNow(int fd, QByteArray &pending)
{
    while (!pending.isEmpty()) {
        const ssize_t n = ::write(fd, pending.constData(), static_cast<size_t>(pending.size()));
        if (n <= 0)
            return;
        pending.remove(0, n);
    }
}

} // namespace

LineTap::LineTap(QString deviceLink, QString programLink)
    : m_deviceLink(std::move(deviceLink)), m_programLink(std::move(programLink))
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(PollMs);
    connect(&m_timer, &QTimer::timeout, this, &LineTap::poll);
}

LineTap::~LineTap()
{
    finish();
}

bool LineTap::start()
{
    m_programSide = std::make_unique<norvane::test::DevicePty>();
    // A master shows a hang-up only once its slave has been open: opened and
    // closed here, it shows one for as long as the program's port is not open.
    if (!m_programSide->isValid() || !m_programSide->holdSlave())
        return false;
    m_programSide->releaseSlave();
    QFile::remove(m_programLink);
    if (!QFile::link(m_programSide->slavePath(), m_programLink))
        return false;
    m_timer.start();
    return true;
}

// Opened raw, as a serial port program opens it: the simulator takes that
// for the program's port and starts.
void LineTap::openDevice()
{
    m_device = ::open(QFile::encodeName(m_deviceLink).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_device < 0)
        return;
    termios raw{};
    tcgetattr(m_device, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_device, TCSANOW, &raw);
}

void LineTap::poll()
{
    // Nothing holds the program's side open but the program's port.
    const bool programOpen = !m_programSide->hungUp();
    if (programOpen && !m_programOpened) {
        m_programOpened = true;
        openDevice();
    }
    if (m_programOpened && !programOpen)
        m_programClosed = true;
    if (m_device < 0)
        return;

    QByteArray fromDevice;
    const bool deviceThere = readNow(m_device, fromDevice);
    m_fromDevice += fromDevice;
    if (!m_programClosed) {
        m_toProgram += fromDevice;
        writeNow(m_programSide->masterFd(), m_toProgram);
    }
    // What the program wrote just before it closed its port is still there.
    QByteArray fromProgram;
    readNow(m_programSide->masterFd(), fromProgram);
    m_fromProgram += fromProgram;
    m_toDevice += fromProgram;
    writeNow(m_device, m_toDevice);
    if (!deviceThere || hungUp(m_device))
        finish();
}

void LineTap::finish()
{
    m_timer.stop();
    if (m_device >= 0)
        ::close(m_device);
    m_programSide.reset();
    m_device = -1;
    if (m_programOpened)
        m_done = true;
    QFile::remove(m_programLink);
}
