// The read session's response time-out: NAK at each of ten ticks after a
// stored frame that is not a file's last, then EOT.
#include "EngineFixture.h"

#include <QtTest>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray RecordName = hex("AB 37 01 CD EF");
const QString RecordFile = "AB37CDEF.01";
// Where a record file lies until it is complete.
const QString RecordPartial = RecordFile + ".partial";

// A read session that has stored the first frame of a file and armed the time-out.
QByteArray storeFirstFrame(EngineFixture& f)
{
    f.wakeUp();
    f.send(fileHeader(RecordName));
    const QByteArray first = recordFrame(100, 0x17, 0, 0x000001);
    f.send(first);
    f.host.forget();
    return first;
}

// The start of a frame, held when a tick comes.
const QByteArray Partial = hex("02 01 00 00 00");

} // namespace

class ReadTimeoutTest : public QObject {
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void frameAfterTicks_data();
    void frameAfterTicks();
    void tickSplitsFrame();
    void noTimeOutAroundFiles();
};

void ReadTimeoutTest::ticks_data()
{
    QTest::addColumn<int>("ticks");
    for (int n = 1; n <= 11; ++n)
        QTest::addRow("%d", n) << n;
}

void ReadTimeoutTest::ticks()
{
    QFETCH(int, ticks);
    EngineFixture f(false);
    storeFirstFrame(f);
    QVERIFY(f.host.timerArmed);

    for (int i = 1; i <= ticks; ++i) {
        f.deliver(Partial);
        f.engine.responseTimeoutElapsed();
    }

    const int naks = qMin(ticks, 10);
    QStringList calls(naks, "writeByte 15");
    QByteArray line(naks, 0x15);
    if (ticks == 11) {
        calls << "writeByte 04";
        line += 0x04;
    }
    QCOMPARE(f.host.calls(), calls);
    QCOMPARE(f.host.line, line);
    QList<int> retries;
    for (int retry = 1; retry <= naks; ++retry)
        retries << retry;
    QCOMPARE(f.host.retries, retries);
    QCOMPARE(f.engine.sessionState(), 2);
    if (ticks <= 10) {
        // A NAK keeps the timer's rhythm: no disarm, no new arm.
        QVERIFY(f.host.timerCalls.isEmpty());
        QVERIFY(f.host.timerArmed);
        QVERIFY(f.host.statusAdded.isEmpty());
        QCOMPARE(f.engine.accumulatedLength(), 0);
    } else {
        QCOMPARE(f.host.timerCalls, QList<bool>{false});
        QCOMPARE(f.host.addedLines(LogId::Status), QStringList{"TIMEOUT! KONIEC TRANSMISJI"});
        QCOMPARE(f.host.addedSelections(LogId::Status), QList<bool>{true});
        // What arrived after the 10th tick stays.
        QCOMPARE(f.engine.accumulatedLength(), Partial.size());
    }
    QCOMPARE(f.fileBytes(RecordPartial).size(), 100);
}

void ReadTimeoutTest::frameAfterTicks_data()
{
    QTest::addColumn<int>("ticks");
    QTest::newRow("no tick") << 0;
    QTest::newRow("after the 4th NAK") << 4;
    QTest::newRow("after the 10th NAK") << 10;
    QTest::newRow("after giving up") << 11;
}

// A complete frame is stored in the slot it would have had anyway, and the
// next wait counts its ten retries afresh.
void ReadTimeoutTest::frameAfterTicks()
{
    QFETCH(int, ticks);
    EngineFixture f(false);
    const QByteArray first = storeFirstFrame(f);
    for (int i = 0; i < ticks; ++i)
        f.engine.responseTimeoutElapsed();
    f.host.forget();

    const QByteArray second = recordFrame(200, 0x17, 0, 0x000002);
    f.send(second);
    QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
    QCOMPARE(f.host.timerCalls, (QList<bool>{false, true}));
    QCOMPARE(f.engine.receiveSlotIndex(), 2);
    QCOMPARE(f.host.addedLines(LogId::Record), QStringList{"Rekord 2>  PLU#000002"});
    const QByteArray stored = f.fileBytes(RecordPartial);
    QCOMPARE(slot(stored, 0), first + QByteArray(512 - first.size(), '\0'));
    QCOMPARE(slot(stored, 1), second);
    f.host.forget();

    for (int i = 0; i < 11; ++i)
        f.engine.responseTimeoutElapsed();
    QCOMPARE(f.host.line, QByteArray(10, 0x15) + QByteArray(1, 0x04));
    QCOMPARE(f.host.retries, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// A tick in the middle of a frame drops what is held; the bytes after it begin
// a new accumulation whose length field is wherever its bytes 1 and 2 fall.
void ReadTimeoutTest::tickSplitsFrame()
{
    EngineFixture f(false);
    storeFirstFrame(f);
    QByteArray cut = frame(40, 0x17);
    cut.replace(11, 2, lengthField(30)); // bytes 1 and 2 of the part after the cut
    f.send(cut.left(10));
    f.engine.responseTimeoutElapsed();
    QCOMPARE(f.engine.accumulatedLength(), 0);

    f.send(cut.mid(10));
    QCOMPARE(f.host.calls(), (QStringList{"writeByte 15", "writeString 06"}));
    QCOMPARE(slot(f.fileBytes(RecordPartial), 1), cut.mid(10));
}

// The time-out runs only between the frames of a file.
void ReadTimeoutTest::noTimeOutAroundFiles()
{
    EngineFixture f(false);
    f.send(wakeUp());
    f.send(fileHeader(RecordName));
    QVERIFY(f.host.timerCalls.isEmpty());
    f.send(frame(50, 0x17));
    QCOMPARE(f.host.timerCalls, (QList<bool>{false, true}));
    f.send(frame(50, 0x03));
    QCOMPARE(f.host.timerCalls, (QList<bool>{false, true, false}));
    f.send(fileHeader(RecordName));
    f.send(frame(50, 0x17));
    f.send(sixByteMessage());
    QCOMPARE(f.host.timerCalls, (QList<bool>{false, true, false, false, true, false}));
    QVERIFY(!f.host.timerArmed);
}

QTEST_GUILESS_MAIN(ReadTimeoutTest)
#include "tst_engine_readtimeout.moc"
