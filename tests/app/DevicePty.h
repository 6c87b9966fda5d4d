#pragma once

#include <QByteArray>
#include <QString>

namespace norvane::test {

// A pseudo-terminal pair whose master side plays the device; the program
// opens the slave side as its COM port. By default nothing else holds the
// slave open, so the master sees a hang-up whenever the program's port is
// closed.
class DevicePty {
public:
    DevicePty();
    ~DevicePty();
    DevicePty(const DevicePty&) = delete;
    DevicePty& operator=(const DevicePty&) = delete;

    bool IsValid() const { return m_master >= 0; }
    QString SlavePath() const { return m_slavePath; }

    // Sends bytes as the device, in one write where the line takes them.
    void Write(const QByteArray& bytes);
    // What the program has sent so far, without waiting.
    QByteArray ReadNow();
    // Collects what the program sends, running the event loop, until count
    // bytes have come or timeoutMs has passed.
    QByteArray Read(qsizetype count, int timeoutMs = 5000);

    // True once the slave side, opened before, is held open by no one.
    bool HungUp() const;

    // A slave descriptor of the test's own, opened before the program's port,
    // to see what waits in the slave's input queue (the port has not taken).
    // While it is open the master sees no hang-up.
    void OpenWatcher();
    void CloseWatcher();
    int Pending() const;
    // Waits, without running the event loop, until count bytes wait in the
    // slave's input queue: they have arrived, and the port cannot take them meanwhile.
    bool WaitPending(int count, int timeoutMs = 5000) const;

    // The device goes away, as when an adapter is pulled.
    void CloseMaster();

private:
    int m_master = -1;
    int m_watcher = -1;
    QString m_slavePath;
};

} // namespace norvane::test
