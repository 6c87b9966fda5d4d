/*
 * Checks when a SerialLine raises bytesReceived and what a handler may do inside it: read more
 * than was announced, run a nested event loop, wait in a write or close the port. The device's
 * side writes through DevicePty, whose pending count tells how many bytes the port has not yet
 * taken. Waiting for that count to rise fixes what is there before the port reads; waiting for
 * zero shows the port has read while a handler was busy or events were held.
 */
#include "OpenOn.h"

#include "serial/SerialLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

// Answers the modal box once the port has taken every byte the device sent,
// one timer tick later so that the modal loop has run whatever that queued.
void answerBoxWhenPortHasTakenAll(const DevicePty& pty)
{
    // The timer runs inside the modal box's own event loop, while the caller is stuck in it. It
    // keeps a reference to pty, which must live until the box is answered.
    auto* timer = new QTimer(qApp);
    auto quietTicks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, quietTicks, &pty] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The counter rises only when a box is shown and nothing is pending. The first such tick
        // makes it 1 and returns; the second makes it 2 and clicks.
        if (!box || pty.pending() != 0 || ++*quietTicks < 2)
            return;
        box->button(QMessageBox::Ok)->click();
        timer->deleteLater();
    });
    timer->start(5);
}

} // namespace

class ReceiveEvents : public QObject {
    Q_OBJECT

public:
    // Q_ENUM makes the type known to the meta-object system, which also lets a failed comparison
    // print the value's name.
    enum class Wait { ModalBox, WriteWaitingForRoom };
    Q_ENUM(Wait)

private slots:
    void eventTakesWhatWaitsAndEmptyEventsAreNotRaised();
    void eventsNeverNest_data();
    void eventsNeverNest();
    void closeInsideHandlerEndsEvents();
    void heldEvents_data();
    void heldEvents();
};

void ReceiveEvents::eventTakesWhatWaitsAndEmptyEventsAreNotRaised()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    QList<int> counts;
    QByteArray received;
    connect(&port, &SerialLine::bytesReceived, this, [&](int count) {
        counts << count;
        pty.write("later");
        QVERIFY(pty.waitPending(5));
        received += port.readAvailable();
    });

    pty.write("first");
    // All five bytes must be there before the event loop runs, or the port could announce a part
    // of them and the count would not be 5.
    QVERIFY(pty.waitPending(5));
    QTRY_COMPARE(counts.size(), 1);
    QCOMPARE(counts.first(), 5);
    // The event announced 5 bytes, yet the handler got 10: readAvailable also takes what arrived
    // after the announcement, and no second event follows for it.
    QCOMPARE(received, QByteArray("firstlater"));

    // Bytes taken before their event is dispatched leave nothing to announce.
    pty.write("direct");
    QVERIFY(pty.waitPending(6));
    QCOMPARE(port.readAvailable(), QByteArray("direct"));
    QTest::qWait(100);
    QCOMPARE(counts.size(), 1);
}

void ReceiveEvents::eventsNeverNest_data()
{
    QTest::addColumn<Wait>("wait");
    QTest::newRow("handler shows a modal box") << Wait::ModalBox;
    QTest::newRow("handler's write waits for room") << Wait::WriteWaitingForRoom;
}

void ReceiveEvents::eventsNeverNest()
{
    QFETCH(Wait, wait);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    QList<QByteArray> deliveries;
    int depth = 0;
    int deepest = 0;
    bool takenDuringHandler = false;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        // The depth would reach 2 if an event came while an earlier handler was still waiting. The
        // deepest value is kept because the depth is back at 0 when the test looks.
        deepest = std::max(deepest, ++depth);
        deliveries << port.readAvailable();
        if (deliveries.size() == 1) {
            pty.write("second");
            QVERIFY(pty.waitPending(6));
            if (wait == Wait::ModalBox) {
                answerBoxWhenPortHasTakenAll(pty);
                QMessageBox::critical(nullptr, QStringLiteral("Quillmark Norvane"),
                                      QStringLiteral("Receive handler waiting."));
            } else {
                // The second write does not fit beside the first and waits
                // for the first to be handed to the device.
                QVERIFY(port.writeString(QByteArray(2000, 'a')));
                QVERIFY(port.writeString(QByteArray(100, 'b')));
            }
            // Proves that the port read "second" while this handler was still running. Without it
            // the test could pass merely because there was nothing to nest.
            takenDuringHandler = pty.pending() == 0;
        }
        --depth;
    });

    pty.write("first");
    QVERIFY(pty.waitPending(5));
    QTRY_COMPARE(deliveries.size(), 2);
    QVERIFY(takenDuringHandler);
    QCOMPARE(deepest, 1);
    QCOMPARE(deliveries, (QList<QByteArray>{"first", "second"}));
}

void ReceiveEvents::closeInsideHandlerEndsEvents()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    int events = 0;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        ++events;
        port.readAvailable();
        pty.write("more");
        QVERIFY(pty.waitPending(4));
        // The nested loop lets the port take "more", so an event is due when close is called. That
        // event must be dropped, not raised after the handler returns.
        QVERIFY(QTest::qWaitFor([&] { return pty.pending() == 0; }, 5000));
        port.close();
    });

    pty.write("first");
    QTRY_COMPARE(events, 1);
    QTest::qWait(100);
    QCOMPARE(events, 1);
    QVERIFY(!port.isOpen());
}

void ReceiveEvents::heldEvents_data()
{
    QTest::addColumn<bool>("closeWhileHeld");
    QTest::newRow("released") << false;
    QTest::newRow("closed while held") << true;
}

void ReceiveEvents::heldEvents()
{
    QFETCH(bool, closeWhileHeld);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    int events = 0;
    QByteArray received;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        ++events;
        received += port.readAvailable();
    });

    port.setReceiveHeld(true);
    pty.write("held");
    QVERIFY(pty.waitPending(4));
    // Holding stops the events, not the reading: the port still empties the device and keeps the
    // bytes itself.
    QTRY_COMPARE(pty.pending(), 0);
    QTest::qWait(50);
    QCOMPARE(events, 0);

    if (closeWhileHeld)
        port.close();
    // Releasing announces what was kept. After a close there is nothing left to announce, so the
    // same call must stay silent.
    port.setReceiveHeld(false);
    if (closeWhileHeld) {
        QTest::qWait(100);
        QCOMPARE(events, 0);
    } else {
        QTRY_COMPARE(events, 1);
        QCOMPARE(received, QByteArray("held"));
    }
}

// The message box needs a full QApplication, so the guiless main would not do here.
QTEST_MAIN(ReceiveEvents)
#include "tst_serial_receive_events.moc"
