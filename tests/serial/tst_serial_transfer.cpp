/*
 * Checks that bytes cross the port unchanged in both directions, and how writes behave when the
 * line is idle, busy, overfull or closed. Sending is judged on the device's side, with pty.read
 * for an expected count and pty.readNow for what is there at this moment. Receiving goes through
 * the bytesReceived signal and readAvailable. Several tests end with a short wait and an empty
 * readNow, to show that no stray bytes follow.
 */
#include "OpenOn.h"

#include "serial/SerialLineError.h"
#include "serial/SerialLine.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

QByteArray allByteValues()
{
    QByteArray bytes;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    for (int value = 0; value < 256; ++value)
        bytes.append(static_cast<char>(value));
    return bytes;
}

// Reads what the port received, as the receive handler does.
QByteArray receive(SerialLine& port, qsizetype count)
{
    QByteArray received;
    QObject::connect(&port, &SerialLine::bytesReceived, &port,
                     [&port, &received](int) { received += port.readAvailable(); });
    // The caller compares what came.
    static_cast<void>(QTest::qWaitFor([&] { return received.size() >= count; }, 5000));
    QObject::disconnect(&port, &SerialLine::bytesReceived, &port, nullptr);
    return received;
}

} // namespace

class Transfer : public QObject {
    Q_OBJECT

private slots:
    void bytesPassUnchanged_data();
    void bytesPassUnchanged();
    void writesReachTheDeviceAtOnce();
    void writeWaitsForRoomInTheQueue();
    void writeLargerThanTheQueueFails();
    void writesWhileClosedAreDropped();
};

void Transfer::bytesPassUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("NUL, XON, XOFF, CR, ETX, FF")
        << QByteArray::fromHex("0011130d03ff");
    QTest::newRow("every byte value") << allByteValues();
}

void Transfer::bytesPassUnchanged()
{
    QFETCH(QByteArray, bytes);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    QVERIFY(port.writeString(bytes));
    QCOMPARE(pty.read(bytes.size()), bytes);
    QVERIFY(port.writeByte(0x13));
    QVERIFY(port.writeByte(0x00));
    // Built from hex because a string literal starting with NUL would give an empty QByteArray.
    QCOMPARE(pty.read(2), QByteArray::fromHex("1300"));

    pty.write(bytes);
    QCOMPARE(receive(port, bytes.size()), bytes);
}

// An answer is handed to the device by the write itself, not later by the
// event loop; behind bytes the device has not taken yet, a write keeps its turn.
void Transfer::writesReachTheDeviceAtOnce()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    QVERIFY(port.writeString("answer"));
    QCOMPARE(pty.readNow(), QByteArray("answer"));
    QVERIFY(port.writeByte(0x06));
    QCOMPARE(pty.readNow(), QByteArray("\x06"));

    qsizetype filled = 0;
    // Fills the line until bytes stay queued. The limit on the count keeps a device that takes
    // everything from looping forever, and the check after the loop tells the two endings apart.
    while (port.waitForWritten(0) && filled < 1000000) {
        QVERIFY(port.writeString(QByteArray(1000, 'a')));
        filled += 1000;
    }
    QVERIFY(!port.waitForWritten(0));
    QVERIFY(port.writeString("tail"));
    // With 5000 bytes filled, 5004 are expected: 5000 times 'a', then "tail", so the late write
    // neither overtook nor split the earlier ones.
    const QByteArray sent = pty.read(filled + 4);
    QCOMPARE(sent.size(), filled + 4);
    QCOMPARE(sent.right(4), QByteArray("tail"));
    QCOMPARE(sent.left(filled), QByteArray(filled, 'a'));
}

void Transfer::writeWaitsForRoomInTheQueue()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    // Together these are 2100 bytes, more than the queue's 2048. If the first is still queued
    // whole, the second has to wait for room rather than fail, and the order must hold.
    const QByteArray first(2000, 'a');
    const QByteArray second(100, 'b');
    QVERIFY(port.writeString(first));
    QVERIFY(port.writeString(second));
    QCOMPARE(pty.read(first.size() + second.size()), first + second);
}

void Transfer::writeLargerThanTheQueueFails()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    QElapsedTimer clock;
    clock.start();
    try {
        // One byte more than the 2048 bytes the queue holds.
        port.writeString(QByteArray(2049, 'x'));
        // Reached whenever the write returns at all, whether with true or false; an exception is
        // the one accepted outcome.
        QFAIL("the write did not fail");
    } catch (const SerialLineError& error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Output buffer is full. Please check comm status."));
    }
    // The write must first wait for room, for at least 900 ms here, even though 2049 bytes can
    // never fit.
    QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));

    // Nothing of the failed write was queued.
    QVERIFY(port.writeString("ok"));
    QCOMPARE(pty.read(2), QByteArray("ok"));
    QTest::qWait(50);
    QCOMPARE(pty.readNow(), QByteArray());
}

void Transfer::writesWhileClosedAreDropped()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;

    QVERIFY(!port.writeByte(0x06));
    QVERIFY(!port.writeString("dropped"));
    QCOMPARE(port.readAvailable(), QByteArray());

    openOn(port, pty);
    QVERIFY(port.writeByte(0x15));
    // The first byte to arrive is the one written after opening, so "dropped" was not saved up for
    // the open port. The reopening below shows the same for "late".
    QCOMPARE(pty.read(1), QByteArray("\x15"));
    port.close();
    QVERIFY(!port.writeString("late"));

    openOn(port, pty);
    QVERIFY(port.writeByte(0x04));
    QCOMPARE(pty.read(1), QByteArray("\x04"));
    QTest::qWait(50);
    QCOMPARE(pty.readNow(), QByteArray());
}

QTEST_GUILESS_MAIN(Transfer)
#include "tst_serial_transfer.moc"
