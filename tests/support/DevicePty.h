#pragma once

#include <QByteArray>
#include <QString>

#ifndef Q_OS_WIN
#include <termios.h>
#endif

namespace norvane::test {

// A pseudo-terminal pair that stands in for a serial line. The test works the
// master side, raw and non-blocking: as the device, or as the PC where the
// device simulator is under test. The program under test opens the slave side.
//
// Whether the test holds a slave descriptor of its own decides what the
// master sees. Free, nothing but the program's port holds the slave, so the
// master sees a hang-up whenever that port is closed. Held, the master keeps
// working when the program closes its port, and the test can look at the
// line settings and at what waits in the slave's input queue; the test never
// reads from that descriptor.
//
// On Windows (under wine) the pair is wine's COM1 and COM2, joined by the
// test runner's line pair (scripts/windows/line-pair.py, its folder in
// NORVANE_LINE): the program opens COM1, the test works COM2 and asks the line
// pair for what a Windows process cannot see of the far side (a fresh pair,
// whether COM1 is held, COM1's input queue, pulling the line).
class DevicePty {
public:
    enum class Slave { Free, Held };

    explicit DevicePty(Slave slave = Slave::Free);
    ~DevicePty();
    DevicePty(const DevicePty&) = delete;
    DevicePty& operator=(const DevicePty&) = delete;

    // The pair is there, and so is the slave descriptor asked for at construction.
    bool isValid() const;
    QString slavePath() const { return m_slavePath; }
#ifndef Q_OS_WIN
    // The master itself, for a test that works it on its own; -1 once closed.
    int masterFd() const { return m_master; }
#endif

    // Sends bytes, in one write where the line takes them.
    void write(const QByteArray& bytes);
    // What the program has sent so far, without waiting.
    QByteArray readNow();
    // Collects what the program sends, running the event loop, until count
    // bytes have come or timeoutMs has passed.
    QByteArray read(qsizetype count, int timeoutMs = 5000);

    // True once the slave side, opened before, is held open by no one.
    bool hungUp() const;

    // Opens the test's own slave descriptor on a pair made free. It must come
    // before the program's port, which takes the line for itself; from then
    // on the master sees no hang-up.
    bool holdSlave();
    void releaseSlave();

    // The following need the slave held.
    // Bytes in the slave's input queue: sent to the program, not yet taken by its port.
    int pending() const;
    // Waits, without running the event loop, until count bytes wait in the
    // slave's input queue: they have arrived, and the port cannot take them meanwhile.
    bool waitPending(int count, int timeoutMs = 5000) const;
#ifndef Q_OS_WIN
    // The line settings the program's port has made.
    termios slaveSettings() const;
#endif

    // The far side goes away, as when an adapter is pulled.
    void closeMaster();

private:
#ifdef Q_OS_WIN
    // Asks the line pair for one of its requests and waits until it is done.
    bool ask(const char* request) const;
    QString linePath(const QString& name) const;

    // COM2's handle; null once closed.
    void* m_master = nullptr;
    bool m_slave = false;
    QString m_line;
#else
    int m_master = -1;
    int m_slave = -1;
#endif
    bool m_slaveAsked = false;
    QString m_slavePath;
};

} // namespace norvane::test
