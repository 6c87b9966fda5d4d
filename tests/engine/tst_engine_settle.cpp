// What the engine does with each count it can hold on a line that splits
// messages anywhere: act at once, wait for the settle time of quiet, or drop
// the bytes as line noise once the line is quiet.
#include "EngineFixture.h"

#include <QTest>

using namespace norvane;
using namespace norvane::test;

namespace {

const QString ReadFile = "1237AB0C.01";
const QByteArray ReadHeader = fileHeader(hex("12 37 01 AB 0C"));
// Write-session files: one of a single chunk, one of three.
const QByteArray ShortHeader = fileHeader(hex("12 37 01 AB 0C"));
const QByteArray LongHeader = fileHeader(hex("12 37 01 AB 0D"));
// The header replies: bytes 0 to 5, ETB, then name bytes XOR ETB.
const QByteArray ShortReply = hex("02 12 37 01 AB 0C 17 94");
const QByteArray LongReply = hex("02 12 37 01 AB 0D 17 95");
const QByteArray ShortFile(300, 's');
const QByteArray LongFile(1300, 'l');

QByteArray withLength(QByteArray message, int length)
{
    message.replace(1, 2, lengthField(length));
    return message;
}

QByteArray noise(int count)
{
    return QByteArray(count, 'n');
}

QString noiseLine(int count)
{
    return QString("Odrzucono nieoczekiwane dane: %1 B").arg(count);
}

} // namespace

class SettleTest : public QObject {
    Q_OBJECT
private slots:
    void dispositions_data();
    void dispositions();
    void deliveryRestartsSettleWait();
    void tickDropsWaitingBytes();
    void returnToIdleAndLostLine();
};

void SettleTest::dispositions_data()
{
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<QByteArrayList>("setup");      // whole messages, each followed by quiet
    QTest::addColumn<QByteArrayList>("deliveries"); // back to back, then quiet
    QTest::addColumn<QByteArray>("atOnce");         // answered before the line is quiet
    QTest::addColumn<bool>("waits");                // the settle wait is armed then
    QTest::addColumn<QByteArray>("afterQuiet");     // answered once it is quiet
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("statusLine");        // the last status line added, if any
    QTest::addColumn<QByteArray>("stored");         // the read session's data file, if made

    const QByteArray none;
    const QByteArray ack = hex("06");
    const QByteArrayList r0{};
    const QByteArrayList r1{wakeUp()};
    const QByteArrayList r2{wakeUp(), ReadHeader};
    const QByteArray block = wakeUp();
    const QByteArray odd = wakeUp('\n');

    // Read state 0.
    QTest::newRow("read 0: block ending in CR") << false << r0 << QByteArrayList{block} << ack << false << none << 1 << 0 << "" << QByteArray();
    QTest::newRow("read 0: 512 not ending in CR waits, then dropped")
        << false << r0 << QByteArrayList{odd} << none << true << none << 0 << 0 << "" << QByteArray();
    QTest::newRow("read 0: stray byte ahead of a block is noise")
        << false << r0 << QByteArrayList{noise(1), block.left(511), block.mid(511)} << none << true << none << 0 << 0
        << noiseLine(513) << QByteArray();
    QTest::newRow("read 0: 511 are kept") << false << r0 << QByteArrayList{block.left(511)} << none << false << none << 0 << 511 << "" << QByteArray();

    // Read state 1.
    QTest::newRow("read 1: header") << false << r1 << QByteArrayList{ReadHeader} << ack << false << none << 2 << 0
                                   << "Zapis do pliku 1237AB0C.01" << QByteArray();
    QTest::newRow("read 1: header as 1 + 7") << false << r1 << QByteArrayList{ReadHeader.left(1), ReadHeader.mid(1)}
                                            << ack << false << none << 2 << 0 << "Zapis do pliku 1237AB0C.01" << QByteArray();
    QTest::newRow("read 1: EOT waits, then ends") << false << r1 << QByteArrayList{hex("04")} << none << true << none << 0 << 0
                                                 << "> ZAKOŃCZENIE SESJI ODCZYTU" << QByteArray();
    QTest::newRow("read 1: other byte waits, then dropped") << false << r1 << QByteArrayList{hex("06")} << none << true << none << 1
                                                           << 0 << "" << QByteArray();
    QTest::newRow("read 1: 2 to 7 are kept") << false << r1 << QByteArrayList{ReadHeader.left(5)} << none << false << none << 1 << 5 << ""
                                            << QByteArray();
    QTest::newRow("read 1: more than 8 is noise") << false << r1 << QByteArrayList{ReadHeader + hex("04")} << none << true << none << 1
                                                 << 0 << noiseLine(9) << QByteArray();

    // Read state 2.
    const QByteArray six = withLength(sixByteMessage(), 6);
    QTest::newRow("read 2: six bytes whose length reads 6") << false << r2 << QByteArrayList{six} << ack << false << none << 1 << 0
                                                           << "" << six;
    const QByteArray sixOther = sixByteMessage();
    QTest::newRow("read 2: six bytes of another length wait") << false << r2 << QByteArrayList{sixOther} << none << true << ack << 1
                                                             << 0 << "" << sixOther;
    const QByteArray frame100 = frame(100, 0x17);
    QTest::newRow("read 2: frame") << false << r2 << QByteArrayList{frame100} << ack << false << none << 2 << 0 << "" << frame100;
    QTest::newRow("read 2: frame as 6 + rest") << false << r2 << QByteArrayList{frame100.left(6), frame100.mid(6)} << ack << false
                                              << none << 2 << 0 << "" << frame100;
    const QByteArray last512 = frame(512, 0x03);
    QTest::newRow("read 2: last frame as 6 + 6 + rest")
        << false << r2 << QByteArrayList{last512.left(6), last512.mid(6, 6), last512.mid(12)} << ack << false << none << 1 << 0 << ""
        << last512;
    for (int length : {3, 4, 5}) {
        // Below 5 bytes the length field covers the end mark: only 5 ends the file.
        const QByteArray shortFrame = frame(length, 0x03);
        QTest::addRow("read 2: frame of %d waits", length)
            << false << r2 << QByteArrayList{shortFrame} << none << true << ack << (length == 5 ? 1 : 2) << 0 << ""
            << shortFrame;
        const QByteArray sixReadingShort = withLength(sixByteMessage(), length);
        QTest::addRow("read 2: six bytes whose length reads %d, split there", length)
            << false << r2 << QByteArrayList{sixReadingShort.left(length), sixReadingShort.mid(length)} << none << true << ack << 1
            << 0 << "" << sixReadingShort;
    }
    QTest::newRow("read 2: 1 and 2 are kept") << false << r2 << QByteArrayList{frame100.left(2)} << none << false << none << 2 << 2
                                             << "" << QByteArray();
    QTest::newRow("read 2: part of a frame is kept") << false << r2 << QByteArrayList{frame100.left(99)} << none << false << none << 2
                                                    << 99 << "" << QByteArray();
    QTest::newRow("read 2: past the decoded length is noise") << false << r2 << QByteArrayList{frame100 + hex("04")} << none << true
                                                             << none << 2 << 0 << noiseLine(101) << QByteArray();
    QTest::newRow("read 2: past six when the length is short is noise")
        << false << r2 << QByteArrayList{withLength(noise(7), 4)} << none << true << none << 2 << 0 << noiseLine(7) << QByteArray();
    QTest::newRow("read 2: past six when the length exceeds a slot is noise")
        << false << r2 << QByteArrayList{withLength(noise(7), 600)} << none << true << none << 2 << 0 << noiseLine(7) << QByteArray();
    const QByteArray sixLong = withLength(sixByteMessage(), 600);
    QTest::newRow("read 2: six bytes when the length exceeds a slot wait")
        << false << r2 << QByteArrayList{sixLong} << none << true << ack << 1 << 0 << "" << sixLong;

    // Write state 0.
    QTest::newRow("write 0: block ending in CR") << true << r0 << QByteArrayList{block} << ack << false << none << 1 << 0 << ""
                                                << QByteArray();
    QTest::newRow("write 0: 512 not ending in CR waits, then dropped")
        << true << r0 << QByteArrayList{odd} << none << true << none << 0 << 0 << "" << QByteArray();
    QTest::newRow("write 0: more than 512 is noise") << true << r0 << QByteArrayList{noise(1) + block} << none << true << none << 0 << 0
                                                    << noiseLine(513) << QByteArray();

    // Write state 1.
    const QByteArrayList w1{wakeUp()};
    QTest::newRow("write 1: header") << true << w1 << QByteArrayList{ShortHeader} << ShortReply << false << none << 2 << 0
                                    << "Odczyt z pliku 1237AB0C.01" << QByteArray();
    QTest::newRow("write 1: header as 1 + 7") << true << w1 << QByteArrayList{ShortHeader.left(1), ShortHeader.mid(1)}
                                             << ShortReply << false << none << 2 << 0 << "Odczyt z pliku 1237AB0C.01"
                                             << QByteArray();
    QTest::newRow("write 1: EOT waits, then ends") << true << w1 << QByteArrayList{hex("04")} << none << true << none << 0 << 0
                                                  << "> ZAKOŃCZENIE SESJI ZAPISU" << QByteArray();
    QTest::newRow("write 1: more than 8 is noise") << true << w1 << QByteArrayList{ShortHeader + hex("04")} << none << true << none << 1
                                                  << 0 << noiseLine(9) << QByteArray();

    // Write states 2 and 4: one answer byte per chunk of the three-chunk file.
    const QByteArrayList w2{wakeUp(), LongHeader};
    QTest::newRow("write 2: answer byte") << true << w2 << QByteArrayList{hex("06")} << LongFile.left(512) << false << none << 2 << 0
                                         << "" << QByteArray();
    QTest::newRow("write 2: two answer bytes are noise") << true << w2 << QByteArrayList{hex("06 06")} << none << true << none << 2 << 0
                                                        << noiseLine(2) << QByteArray();
    const QByteArrayList w4{wakeUp(), ShortHeader, hex("06"), hex("06") + LongHeader};
    QTest::newRow("write 4: answer byte") << true << w4 << QByteArrayList{hex("15")} << LongFile.left(512) << false << none << 4 << 0
                                         << "" << QByteArray();
    QTest::newRow("write 4: two answer bytes are noise") << true << w4 << QByteArrayList{hex("06 06")} << none << true << none
                                                        << 4 << 0 << noiseLine(2) << QByteArray();

    // Write state 3: after the single chunk of the short file.
    const QByteArrayList w3{wakeUp(), ShortHeader, hex("06")};
    const QByteArray next = hex("06") + LongHeader;
    QTest::newRow("write 3: answer and header") << true << w3 << QByteArrayList{next} << LongReply << false << none << 4 << 0
                                               << "Odczyt z pliku 1237AB0D.01" << QByteArray();
    QTest::newRow("write 3: answer and header as 2 + 7") << true << w3 << QByteArrayList{next.left(2), next.mid(2)} << LongReply
                                                        << false << none << 4 << 0 << "Odczyt z pliku 1237AB0D.01" << QByteArray();
    QTest::newRow("write 3: closing two bytes wait, then end") << true << w3 << QByteArrayList{hex("06 04")} << none << true << ack << 0
                                                              << 0 << "> ZAKOŃCZENIE SESJI ZAPISU" << QByteArray();
    QTest::newRow("write 3: 3 to 8 are kept") << true << w3 << QByteArrayList{next.left(5)} << none << false << none << 3 << 5 << ""
                                             << QByteArray();
    QTest::newRow("write 3: more than 9 is noise") << true << w3 << QByteArrayList{next + hex("04")} << none << true << none << 3 << 0
                                                  << noiseLine(10) << QByteArray();
}

void SettleTest::dispositions()
{
    QFETCH(bool, writeMode);
    QFETCH(QByteArrayList, setup);
    QFETCH(QByteArrayList, deliveries);
    QFETCH(QByteArray, atOnce);
    QFETCH(bool, waits);
    QFETCH(QByteArray, afterQuiet);
    QFETCH(int, state);
    QFETCH(int, held);
    QFETCH(QString, statusLine);
    QFETCH(QByteArray, stored);

    EngineFixture f(writeMode);
    f.putFile("1237AB0C.01", ShortFile);
    f.putFile("1237AB0D.01", LongFile);
    if (!writeMode)
        QVERIFY(QFile::remove(f.path(ReadFile)));
    for (const QByteArray& message : setup)
        f.send(message);
    QVERIFY(!f.host.settleArmed);
    f.host.forget();

    for (const QByteArray& piece : deliveries)
        f.deliver(piece);
    QCOMPARE(f.host.line.toHex(' '), atOnce.toHex(' '));
    QCOMPARE(f.host.settleArmed, waits);

    f.quiet();
    QCOMPARE(f.host.line.toHex(' '), (atOnce + afterQuiet).toHex(' '));
    QVERIFY(!f.host.settleArmed);
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(f.engine.accumulatedLength(), held);
    const QStringList added = f.host.addedLines(LogId::Status);
    QCOMPARE(added.isEmpty() ? QString() : added.last(), statusLine);
    // A file is complete (and takes its name) once the state is back at 1.
    if (!stored.isNull())
        QCOMPARE(f.fileBytes(state == 1 ? ReadFile : ReadFile + ".partial").toHex(' '), stored.toHex(' '));
}

// The quiet counts from the last delivery: each one starts the wait afresh.
void SettleTest::deliveryRestartsSettleWait()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(ReadHeader);
    f.host.forget();
    const QByteArray tooLong = withLength(noise(20), 600);
    for (int i = 0; i < 10; ++i)
        f.deliver(tooLong.mid(i * 2, 2));
    // 6 bytes start the wait; every later piece restarts it.
    QCOMPARE(f.host.settleStarts, 8);
    f.quiet();
    QCOMPARE(f.host.addedLines(LogId::Status), QStringList{noiseLine(20)});
}

// A tick of the response time-out drops what is held; nothing is left to
// settle on.
void SettleTest::tickDropsWaitingBytes()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(ReadHeader);
    f.send(frame(40, 0x17));
    QVERIFY(f.host.timerArmed);
    f.host.forget();
    f.deliver(sixByteMessage());
    QVERIFY(f.host.settleArmed);
    f.engine.responseTimeoutElapsed();
    QCOMPARE(f.host.line, hex("15"));
    QVERIFY(!f.host.settleArmed);
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

void SettleTest::returnToIdleAndLostLine()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(ReadHeader);
    f.send(frame(40, 0x17));
    f.deliver(sixByteMessage());
    QVERIFY(f.host.timerArmed && f.host.settleArmed);

    f.engine.cancelTimers();
    QVERIFY(!f.host.timerArmed && !f.host.settleArmed);
    QCOMPARE(f.engine.sessionState(), 2);
    QCOMPARE(f.engine.accumulatedLength(), 6);

    f.engine.returnToIdle();
    QVERIFY(!f.host.timerArmed && !f.host.settleArmed);
    QCOMPARE(f.engine.sessionState(), 0);
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

QTEST_GUILESS_MAIN(SettleTest)
#include "tst_engine_settle.moc"
