#include "OpenOn.h"

#include "serial/SerialLine.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

using namespace norvane;
using norvane::test::DevicePty;

// readAvailable also takes bytes the port has not read yet. When it runs
// between the event loop seeing the device readable and the port's read
// notification for it, that notification finds nothing to read: the line
// still works, and it must go on delivering.
class ReadTakenEarly : public QObject {
    Q_OBJECT

private slots:
    void lineStaysOpen_data();
    void lineStaysOpen();
};

void ReadTakenEarly::lineStaysOpen_data()
{
    // What errno holds then decides how QSerialPort reports the empty read:
    // as a read error, or as a resource error after which it stops reading.
    QTest::addColumn<int>("leftInErrno");
    QTest::newRow("read error") << 0;
    QTest::newRow("resource error") << EAGAIN;
}

void ReadTakenEarly::lineStaysOpen()
{
    QFETCH(int, leftInErrno);
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);
    QSignalSpy lost(&port, &SerialLine::connectionLost);
    QByteArray received;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) { received += port.readAvailable(); });

    QMetaObject::invokeMethod(
        &port,
        [&] {
            received += port.readAvailable();
            errno = leftInErrno;
        },
        Qt::QueuedConnection);
    pty.write("early");
    QVERIFY(pty.waitPending(5));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(received, QByteArray("early"));

    pty.write("later");
    QTRY_COMPARE(received, QByteArray("earlylater"));
    QVERIFY(port.isOpen());
    QCOMPARE(lost.count(), 0);
    QVERIFY(port.writeString("answer"));
    QCOMPARE(pty.read(6), QByteArray("answer"));
}

QTEST_GUILESS_MAIN(ReadTakenEarly)
#include "tst_serial_read_taken_early.moc"
