/*
 * Plays the device at the COM2 end of a serial line whose other end, COM1, is the path given to
 * the program. Bytes travel through the COM2 handle, while the state of COM1 is steered and
 * watched through small files in this line's folder: a request is a file there, and its
 * disappearance is the answer. The constructor has the line renewed before it opens COM2, and
 * m_slave remembers whether COM1 is held.
 */
#include "DevicePty.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSaveFile>
#include <QTest>
#include <QThread>

#include <windows.h>

namespace norvane::test {

namespace {

// The test's end of the line: COM2, raw, its reads returning at once with
// whatever has come.
HANDLE openDeviceEnd()
{
    const HANDLE port = CreateFileW(L"\\\\.\\COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return nullptr;
    DCB line{};
    line.DCBlength = sizeof line;
    GetCommState(port, &line);
    line.BaudRate = CBR_115200;
    line.ByteSize = 8;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    // MAXDWORD with two zero read totals makes ReadFile return at once even when nothing has come,
    // which readAvailable() needs to end its loop. The last value bounds one WriteFile at 5000 ms;
    // it then succeeds with fewer bytes.
    COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 5000};
    if (!SetCommState(port, &line) || !SetCommTimeouts(port, &immediate)) {
        CloseHandle(port);
        return nullptr;
    }
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return port;
}

// With 5000 bytes waiting, the first pass takes at most 4096 and the next ones the rest; a read of
// zero bytes ends the loop. A null port gives an empty result.
QByteArray readAvailable(HANDLE port)
{
    QByteArray result;
    char chunk[4096];
    DWORD n = 0;
    while (port && ReadFile(port, chunk, sizeof chunk, &n, nullptr) && n > 0)
        result.append(chunk, static_cast<qsizetype>(n));
    return result;
}

} // namespace

DevicePty::DevicePty(Slave slave)
{
    const QString line = qEnvironmentVariable("NORVANE_LINE");
    if (line.isEmpty())
        return;
    m_line = QStringLiteral("Z:") + line;
    if (!ask("renew"))
        return;
    m_master = openDeviceEnd();
    if (!m_master)
        return;
    m_slavePath = QStringLiteral("COM1");
    if (slave == Slave::Held) {
        // Set before the attempt, so that isValid() is false when the hold fails.
        m_slaveAsked = true;
        holdSlave();
    }
}

DevicePty::~DevicePty()
{
    releaseSlave();
    if (m_master)
        CloseHandle(m_master);
}

QString DevicePty::linePath(const QString& name) const
{
    return m_line + QLatin1Char('/') + name;
}

bool DevicePty::ask(const char* request) const
{
    // commit() renames a finished temporary file into place, so a half-written request never
    // appears under this name.
    QSaveFile file(linePath(QStringLiteral("request")));
    if (!file.open(QIODevice::WriteOnly) || file.write(request) < 0 || !file.commit())
        return false;
    const QDeadlineTimer deadline(5000);
    while (QFile::exists(file.fileName())) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

bool DevicePty::isValid() const
{
    return m_master && (!m_slaveAsked || m_slave);
}

void DevicePty::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    const QDeadlineTimer deadline(5000);
    // One WriteFile may take only a part: of 10 bytes with 4 taken, the next call starts at offset
    // 4 with 6 left. When none is taken, qWait runs the event loop, so that a program in this
    // process can read on.
    while (done < bytes.size() && !deadline.hasExpired()) {
        DWORD n = 0;
        if (!WriteFile(m_master, bytes.constData() + done, static_cast<DWORD>(bytes.size() - done),
                       &n, nullptr))
            QFAIL("writing to COM2 failed");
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
    return ask("look") && !QFile::exists(linePath(QStringLiteral("com1.open")));
}

bool DevicePty::holdSlave()
{
    if (!m_slave && m_master)
        m_slave = ask("hold");
    return m_slave;
}

// The flag is cleared whether or not the request is answered, so a second call, such as the
// destructor's, asks nothing.
void DevicePty::releaseSlave()
{
    if (m_slave)
        ask("release");
    m_slave = false;
}

int DevicePty::pending() const
{
    Q_ASSERT(m_slave);
    ask("look");
    QFile count(linePath(QStringLiteral("com1.pending")));
    return count.open(QIODevice::ReadOnly) ? count.readAll().trimmed().toInt() : 0;
}

bool DevicePty::waitPending(int count, int timeoutMs) const
{
    // The count is tested before the deadline, so one already reached passes even with a timeout
    // of 0. The sleep does not run the event loop, unlike the waits in read() and write().
    const QDeadlineTimer deadline(timeoutMs);
    while (pending() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

void DevicePty::closeMaster()
{
    if (!m_master)
        return;
    ask("pull");
    CloseHandle(m_master);
    // Keeps the destructor from closing the handle again, and makes isValid() false from here on.
    m_master = nullptr;
}

} // namespace norvane::test
