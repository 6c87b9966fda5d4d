/*
 * Drives a serial port object against pseudo-terminals through failed and refused opens,
 * reopening, closing with bytes still queued, and loss of the device. The path to open comes from
 * a resolver that is handed the port's device name; some tests install their own, the others go
 * through openOn. Each test builds its ports and devices as locals, so no state passes from one to
 * the next. The loss is noticed while the event loop runs, which is why that test waits with
 * QTRY_COMPARE and qWait.
 */
#include "OpenOn.h"

#include "serial/SerialLineError.h"
#include "serial/SerialLine.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

// Adds user and system time of the whole process, all threads included. With 1.5 s of user and
// 0.25 s of system time it returns 1.75, so only the difference of two calls is meaningful.
double cpuSeconds()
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

// The resolver ignores the name it gets and returns the row's path. After the exception the port
// must be as closed as before: a write returns false instead of throwing.
void PortLifecycle::openFails()
{
    QFETCH(bool, heldByAnotherPort);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine holder;
    if (heldByAnotherPort)
        openOn(holder, pty);

    SerialLine port;
    const QString path = heldByAnotherPort ? pty.slavePath() : QStringLiteral("/dev/norvane-none");
    port.setDeviceResolver([path](const QString&) { return path; });
    QVERIFY_THROWS_EXCEPTION(SerialLineError, port.open());
    QVERIFY(!port.isOpen());
    QVERIFY(!port.writeString("x"));

    // The failed attempt must leave the first port's hold on the device working.
    if (heldByAnotherPort) {
        QVERIFY(holder.writeString("still mine"));
        QCOMPARE(pty.read(10), QByteArray("still mine"));
    }
}

void PortLifecycle::openPortRefusesOpenAndNewDevice()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    // Gives an empty string when the attempt throws nothing, so a call that wrongly succeeds fails
    // the comparison with the expected text.
    const auto errorOf = [](const std::function<void()>& attempt) {
        try {
            attempt();
        } catch (const SerialLineError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    const QString expected = QStringLiteral("Can't perform this operation while port is open");
    QCOMPARE(errorOf([&] { port.open(); }), expected);
    QCOMPARE(errorOf([&] { port.setDeviceName(QStringLiteral("COM2")); }), expected);
    // The refused call must not have stored the new name.
    QCOMPARE(port.deviceName(), QStringLiteral("COM1"));
    QVERIFY(port.isOpen());
}

void PortLifecycle::resolverIsAskedAtEveryOpen()
{
    DevicePty first(DevicePty::Slave::Held);
    DevicePty second(DevicePty::Slave::Held);
    QVERIFY(first.isValid() && second.isValid());

    QStringList asked;
    // The resolver captures this pointer by reference, so pointing it at the second device
    // redirects the next open without installing another resolver.
    const DevicePty* current = &first;
    SerialLine port;
    port.setDeviceResolver([&](const QString& deviceName) {
        asked << deviceName;
        return current->slavePath();
    });

    port.open();
    QVERIFY(port.writeByte(0x06));
    QCOMPARE(first.read(1), QByteArray("\x06"));
    port.close();

    current = &second;
    port.setDeviceName(QStringLiteral("COM3"));
    port.open();
    QVERIFY(port.writeByte(0x15));
    QCOMPARE(second.read(1), QByteArray("\x15"));
    QCOMPARE(first.readNow(), QByteArray());

    // Two opens give two entries: neither setDeviceName nor a write asks the resolver.
    QCOMPARE(asked, (QStringList{"COM1", "COM3"}));
}

void PortLifecycle::emptyMappingOpensTheDefaultDevice()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    // A name that is not "COMn" is a device of its own.
    port.setDeviceName(pty.slavePath());
    port.setDeviceResolver([](const QString&) { return QString(); });
    port.open();
    QVERIFY(port.writeByte(0x04));
    QCOMPARE(pty.read(1), QByteArray("\x04"));
}

void PortLifecycle::closeDropsWhatWasNotSent()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    // The device takes nothing more for now: what follows waits in the queue.
    bool full = false;
    // A wait of 0 ms returns false as soon as bytes stay queued. The bound ends the loop after
    // 1000 writes, 1,000,000 bytes, if the device keeps taking them.
    for (int i = 0; i < 1000 && !full; ++i) {
        QVERIFY(port.writeString(QByteArray(1000, 'a')));
        full = !port.waitForWritten(0);
    }
    QVERIFY(full);
    QVERIFY(port.writeString("never sent"));
    port.close();
    // Gives the event loop time to send anything that survived the close, before the device's side
    // is emptied.
    QTest::qWait(100);
    QByteArray sent;
    for (QByteArray more = pty.readNow(); !more.isEmpty(); more = pty.readNow())
        sent += more;
    QVERIFY(!sent.isEmpty());
    QVERIFY(!sent.contains("never sent"));
}

void PortLifecycle::lostDeviceClosesThePortOnce()
{
    SerialLine port;
    QSignalSpy lost(&port, &SerialLine::connectionLost);

    // The second round reopens the same port object, so a loss must leave it usable. The spy
    // counts across rounds, hence 1 and then 2.
    for (int open = 1; open <= 2; ++open) {
        auto pty = std::make_unique<DevicePty>(DevicePty::Slave::Held);
        QVERIFY(pty->isValid());
        openOn(port, *pty);
        QVERIFY(port.writeString("hello"));
        QCOMPARE(pty->read(5), QByteArray("hello"));

        pty->closeMaster();
        QTRY_COMPARE(lost.count(), open);
        QVERIFY(!port.isOpen());
        QVERIFY(!port.writeString("gone"));
        QCOMPARE(port.readAvailable(), QByteArray());
    }

    // Nothing keeps running after the loss.
    const double before = cpuSeconds();
    QTest::qWait(2000);
    const double used = cpuSeconds() - before;
    // A notifier left active on the dead descriptor would spin and use close to the full 2 s; 0.3
    // s leaves room for ordinary timer work.
    QVERIFY2(used < 0.3, qPrintable(QStringLiteral("%1 s of CPU while idle").arg(used)));
    QCOMPARE(lost.count(), 2);
}

QTEST_GUILESS_MAIN(PortLifecycle)
#include "tst_serial_port_lifecycle.moc"
