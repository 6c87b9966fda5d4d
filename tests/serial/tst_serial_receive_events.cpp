#include "Pty.h"

#include "serial/SerialLine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace norvane;
using norvane::test::Pty;

namespace {

// Answers the modal box once the port has taken every byte the device sent,
// one timer tick later so that the modal loop has run whatever that queued.
void AnswerBoxWhenPortHasTakenAll(const Pty& pty)
{
    auto* timer = new QTimer(qApp);
    auto quietTicks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, quietTicks, &pty] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || pty.Pending() != 0 || ++*quietTicks < 2)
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
    Pty pty;
    QVERIFY(pty.IsValid());
    SerialLine port;
    OpenOn(port, pty);

    QList<int> counts;
    QByteArray received;
    connect(&port, &SerialLine::bytesReceived, this, [&](int count) {
        counts << count;
        pty.Write("later");
        QVERIFY(pty.WaitPending(5));
        received += port.readAvailable();
    });

    pty.Write("first");
    QVERIFY(pty.WaitPending(5));
    QTRY_COMPARE(counts.size(), 1);
    QCOMPARE(counts.first(), 5);
    QCOMPARE(received, QByteArray("firstlater"));

    // Bytes taken before their event is dispatched leave nothing to announce.
    pty.Write("direct");
    QVERIFY(pty.WaitPending(6));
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

    Pty pty;
    QVERIFY(pty.IsValid());
    SerialLine port;
    OpenOn(port, pty);

    QList<QByteArray> deliveries;
    int depth = 0;
    int deepest = 0;
    bool takenDuringHandler = false;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        deepest = std::max(deepest, ++depth);
        deliveries << port.readAvailable();
        if (deliveries.size() == 1) {
            pty.Write("second");
            QVERIFY(pty.WaitPending(6));
            if (wait == Wait::ModalBox) {
                AnswerBoxWhenPortHasTakenAll(pty);
                QMessageBox::critical(nullptr, QStringLiteral("Quillmark Norvane"),
                                      QStringLiteral("Receive handler waiting."));
            } else {
                // The second write does not fit beside the first and waits
                // for the first to be handed to the device.
                QVERIFY(port.writeString(QByteArray(2000, 'a')));
                QVERIFY(port.writeString(QByteArray(100, 'b')));
            }
            takenDuringHandler = pty.Pending() == 0;
        }
        --depth;
    });

    pty.Write("first");
    QVERIFY(pty.WaitPending(5));
    QTRY_COMPARE(deliveries.size(), 2);
    QVERIFY(takenDuringHandler);
    QCOMPARE(deepest, 1);
    QCOMPARE(deliveries, (QList<QByteArray>{"first", "second"}));
}

void ReceiveEvents::closeInsideHandlerEndsEvents()
{
    Pty pty;
    QVERIFY(pty.IsValid());
    SerialLine port;
    OpenOn(port, pty);

    int events = 0;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        ++events;
        port.readAvailable();
        pty.Write("more");
        QVERIFY(pty.WaitPending(4));
        QVERIFY(QTest::qWaitFor([&] { return pty.Pending() == 0; }, 5000));
        port.close();
    });

    pty.Write("first");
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

    Pty pty;
    QVERIFY(pty.IsValid());
    SerialLine port;
    OpenOn(port, pty);

    int events = 0;
    QByteArray received;
    connect(&port, &SerialLine::bytesReceived, this, [&](int) {
        ++events;
        received += port.readAvailable();
    });

    port.setReceiveHeld(true);
    pty.Write("held");
    QVERIFY(pty.WaitPending(4));
    QTRY_COMPARE(pty.Pending(), 0);
    QTest::qWait(50);
    QCOMPARE(events, 0);

    if (closeWhileHeld)
        port.close();
    port.setReceiveHeld(false);
    if (closeWhileHeld) {
        QTest::qWait(100);
        QCOMPARE(events, 0);
    } else {
        QTRY_COMPARE(events, 1);
        QCOMPARE(received, QByteArray("held"));
    }
}

QTEST_MAIN(ReceiveEvents)
#include "tst_serial_receive_events.moc"
