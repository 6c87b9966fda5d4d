/*
 * Checks when the port announces received bytes: one event at a time, none without bytes to take,
 * none after a close, and none while events are held. The handlers are lambdas that write more to
 * the device from inside the event, so new bytes arrive while a delivery is still running. Modal
 * boxes and blocking writes then give the port a chance to nest a second event. Helpers end those
 * waits from outside, through a timer in the modal loop or a second thread.
 */
#include "OpenOn.h"

#include "serial/SerialLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

// Answers the modal box once the port has taken every byte the device sent,
// one timer tick later so that the modal loop has run whatever that queued.
void answerBoxWhenPortHasTakenAll(const DevicePty& pty)
{
    // The timer outlives this call and reads pty by reference, so pty must live until the box is
    // answered. The shared counter lives as long as the lambda that holds it.
    auto* timer = new QTimer(qApp);
    auto quietTicks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, quietTicks, &pty] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The order matters: a tick counts only when a box is up and nothing is pending. The first
        // such tick makes the counter 1 and returns, the second makes it 2 and clicks.
        if (!box || pty.pending() != 0 || ++*quietTicks < 2)
            return;
        box->button(QMessageBox::Ok)->click();
        timer->deleteLater();
    });
    timer->start(5);
}

// Writes until the device takes no more at once and the rest waits in the
// port's queue; false when it never did.
bool fillLine(SerialLine& port)
{
    // Each write starts with an empty queue, because the wait before it returned true. At most
    // 1000 bytes are therefore waiting when this returns true.
    for (int i = 0; i < 1000; ++i) {
        if (!port.writeString(QByteArray(1000, 'a')))
            return false;
        if (!port.waitForWritten(0))
            return true;
    }
    return false;
}

// Reads what the program sends on a thread of its own, as a device that
// takes its bytes while the test's thread is inside the program's wait.
class LineDrain {
public:
    // The thread starts in the initializer list and throws away what it reads. The descriptor must
    // stay open until the destructor has joined the thread.
    explicit LineDrain(int masterFd)
        : m_thread([this, masterFd] {
            char buffer[4096];
            while (!m_stop) {
                pollfd ready{masterFd, POLLIN, 0};
                // The 10 ms timeout lets the loop look at the stop flag even when no bytes come.
                if (::poll(&ready, 1, 10) > 0 && ::read(masterFd, buffer, sizeof buffer) <= 0)
                    return;
            }
        })
    {
    }
    ~LineDrain()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    // Declared before the thread, since members are initialized in this order and the thread reads
    // the flag at once.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace

class ReceiveEvents : public QObject {
    Q_OBJECT

public:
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
        // The event announced 5 bytes, but the handler finds 10. As it takes them all, no second
        // event may follow for "later".
        QVERIFY(pty.waitPending(5));
        received += port.readAvailable();
    });

    pty.write("first");
    QVERIFY(pty.waitPending(5));
    QTRY_COMPARE(counts.size(), 1);
    QCOMPARE(counts.first(), 5);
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
        // A nested event would raise the depth to 2 before the outer handler had lowered it again.
        deepest = std::max(deepest, ++depth);
        deliveries << port.readAvailable();
        if (deliveries.size() == 1) {
            pty.write("second");
            QVERIFY(pty.waitPending(6));
            if (wait == Wait::ModalBox) {
                // Armed before the box is shown, because critical() does not return until the box
                // is answered.
                answerBoxWhenPortHasTakenAll(pty);
                QMessageBox::critical(nullptr, QStringLiteral("Quillmark Norvane"),
                                      QStringLiteral("Receive handler waiting."));
            } else {
                // The device takes nothing more for now: this write does not
                // fit beside what waits and waits for the device to take it.
                QVERIFY(fillLine(port));
                // Started after the line is full, or it would keep emptying it. With a queue of
                // 2048 bytes, the 2000 written next fit at once only if 48 or fewer are waiting.
                LineDrain drain(pty.masterFd());
                QVERIFY(port.writeString(QByteArray(2000, 'b')));
            }
            // Shows that the port read "second" while the handler was still running; without this,
            // a depth of 1 would prove nothing.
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
        // Runs the event loop inside the handler until the port has taken "more", so the close
        // meets bytes that are received but not announced.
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
    // Holding stops the events, not the reading: the port still takes the bytes from the device.
    QTRY_COMPARE(pty.pending(), 0);
    QTest::qWait(50);
    QCOMPARE(events, 0);

    if (closeWhileHeld)
        port.close();
    // Releasing must raise the event for bytes that came earlier, with no new data to trigger it.
    // After a close there is nothing left to announce.
    port.setReceiveHeld(false);
    if (closeWhileHeld) {
        QTest::qWait(100);
        QCOMPARE(events, 0);
    } else {
        QTRY_COMPARE(events, 1);
        QCOMPARE(received, QByteArray("held"));
    }
}

// The message box needs a QApplication, so the guiless main would not do here.
QTEST_MAIN(ReceiveEvents)
#include "tst_serial_receive_events.moc"
