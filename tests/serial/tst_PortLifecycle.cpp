/*
 * Takes a port through opening, refusal, reopening, closing and loss of its device, with
 * pseudo-terminals in place of hardware. A resolver maps the port's device name to the slave side,
 * and the test reads the master side to see what really went out. Each test builds its own port
 * and pairs, and checks after a refusal or loss that the port's state is still consistent.
 */
#include "Pty.h"

#include "serial/EVaCommError.h"
#include "serial/VaComm.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace norvane;
using norvane::test::Pty;

namespace {

// User and system time of the whole process, all threads included, so work left running on another
// thread shows up too. 1 s and 500000 µs give 1.5.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class PortLifecycle : public QObject {
    Q_OBJECT

private slots:
    void openFails_data();
    void openFails();
    void openPortRefusesOpenAndNewDevice();
    void resolverIsAskedAtEveryOpen();
    void emptyMappingOpensTheDefaultDevice();
    void closeDropsWhatWasNotSent();
    void lostDeviceClosesThePortOnce();
};

void PortLifecycle::openFails_data()
{
    QTest::addColumn<bool>("heldByAnotherPort");
    QTest::newRow("no such device") << false;
    QTest::newRow("device held by another port") << true;
}

void PortLifecycle::openFails()
{
    QFETCH(bool, heldByAnotherPort);

    Pty pty;
    QVERIFY(pty.IsValid());
    VaComm holder;
    if (heldByAnotherPort)
        OpenOn(holder, pty);

    VaComm port;
    const QString path = heldByAnotherPort ? pty.SlavePath() : QStringLiteral("/dev/norvane-none");
    port.SetDeviceResolver([path](const QString&) { return path; });
    QVERIFY_THROWS_EXCEPTION(EVaCommError, port.Open());
    QVERIFY(!port.IsOpen());
    QVERIFY(!port.WriteString("x"));

    if (heldByAnotherPort) {
        // The failed attempt must not disturb the port that has the device: its ten bytes still
        // arrive.
        QVERIFY(holder.WriteString("still mine"));
        QCOMPARE(pty.Read(10), QByteArray("still mine"));
    }
}

void PortLifecycle::openPortRefusesOpenAndNewDevice()
{
    Pty pty;
    QVERIFY(pty.IsValid());
    VaComm port;
    OpenOn(port, pty);

    // Returns an empty string when nothing is thrown, so a call that wrongly succeeds fails the
    // comparison with the expected text.
    const auto errorOf = [](const std::function<void()>& attempt) {
        try {
            attempt();
        } catch (const EVaCommError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString expected = QStringLiteral("Can't perform this operation while port is open");
    QCOMPARE(errorOf([&] { port.Open(); }), expected);
    QCOMPARE(errorOf([&] { port.SetDeviceName(QStringLiteral("COM2")); }), expected);
    // The refused change leaves the earlier name in place, here the one a new port starts with.
    QCOMPARE(port.DeviceName(), QStringLiteral("COM1"));
    QVERIFY(port.IsOpen());
}

void PortLifecycle::resolverIsAskedAtEveryOpen()
{
    Pty first;
    Pty second;
    QVERIFY(first.IsValid() && second.IsValid());

    QStringList asked;
    const Pty* current = &first;
    VaComm port;
    // Captures by reference, so pointing current at the other pair redirects the next Open()
    // without a new resolver.
    port.SetDeviceResolver([&](const QString& deviceName) {
        asked << deviceName;
        return current->SlavePath();
    });

    port.Open();
    QVERIFY(port.WriteByte(0x06));
    QCOMPARE(first.Read(1), QByteArray("\x06"));
    port.Close();

    current = &second;
    port.SetDeviceName(QStringLiteral("COM3"));
    port.Open();
    QVERIFY(port.WriteByte(0x15));
    QCOMPARE(second.Read(1), QByteArray("\x15"));
    QCOMPARE(first.ReadNow(), QByteArray());

    // Two entries for two opens: changing the name does not ask the resolver, and the first answer
    // is not reused.
    QCOMPARE(asked, (QStringList{"COM1", "COM3"}));
}

void PortLifecycle::emptyMappingOpensTheDefaultDevice()
{
    Pty pty;
    QVERIFY(pty.IsValid());
    VaComm port;
    // A name that is not "COMn" is a device of its own.
    port.SetDeviceName(pty.SlavePath());
    // An empty answer means no mapping, and the port falls back to the default path for its name.
    // That name is the slave's path, so the byte arriving at the pair proves the fallback.
    port.SetDeviceResolver([](const QString&) { return QString(); });
    port.Open();
    QVERIFY(port.WriteByte(0x04));
    QCOMPARE(pty.Read(1), QByteArray("\x04"));
}

void PortLifecycle::closeDropsWhatWasNotSent()
{
    Pty pty;
    QVERIFY(pty.IsValid());
    VaComm port;
    OpenOn(port, pty);

    QVERIFY(port.WriteString("never sent"));
    // No event loop runs between the write and the close, so the bytes are still queued and have
    // to be discarded.
    port.Close();
    QTest::qWait(100);
    QCOMPARE(pty.ReadNow(), QByteArray());
}

void PortLifecycle::lostDeviceClosesThePortOnce()
{
    VaComm port;
    QSignalSpy lost(&port, &VaComm::ConnectionLost);

    for (int open = 1; open <= 2; ++open) {
        auto pty = std::make_unique<Pty>();
        QVERIFY(pty->IsValid());
        OpenOn(port, *pty);
        QVERIFY(port.WriteString("hello"));
        QCOMPARE(pty->Read(5), QByteArray("hello"));

        pty->CloseMaster();
        // The same port goes through both turns, so the count must be 1 after the first loss and 2
        // after the second; a repeated signal would break it.
        QTRY_COMPARE(lost.count(), open);
        QVERIFY(!port.IsOpen());
        QVERIFY(!port.WriteString("gone"));
        QCOMPARE(port.ReadAvailable(), QByteArray());
    }

    // Nothing keeps running after the loss.
    const double before = CpuSeconds();
    QTest::qWait(2000);
    const double used = CpuSeconds() - before;
    // A hung-up descriptor reports itself ready without end, so a watcher left on it would use
    // close to the full 2 s. The limit of 0.3 s is 15 % of one core.
    QVERIFY2(used < 0.3, qPrintable(QStringLiteral("%1 s of CPU while idle").arg(used)));
    QCOMPARE(lost.count(), 2);
}

QTEST_GUILESS_MAIN(PortLifecycle)
#include "tst_PortLifecycle.moc"
