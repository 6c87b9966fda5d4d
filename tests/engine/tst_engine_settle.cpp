// What the engine does with each count it can hold on a line that splits
// messages anywhere: act at once, wait for the settle time or the long quiet,
// or drop the bytes once the line is quiet: line noise after the settle time,
// a stale piece after the long quiet.
#include "EngineFixture.h"

#include <QTest>

using namespace norvane;
using namespace norvane::test;

namespace {

const QString ReadFile = "1237AB0C.01";
// The third name byte becomes the extension: 12 37 01 AB 0C names the file 1237AB0C.01, which is
// ReadFile.
const QByteArray ReadHeader = fileHeader(hex("12 37 01 AB 0C"));
// Write-session files: one of a single chunk, one of three.
const QByteArray ShortHeader = fileHeader(hex("12 37 01 AB 0C"));
// Differs from ShortHeader in the last name byte only, so it opens 1237AB0D.01.
const QByteArray LongHeader = fileHeader(hex("12 37 01 AB 0D"));
// The header replies: bytes 0 to 5, ETB, then name bytes XOR ETB.
const QByteArray ShortReply = hex("02 12 37 01 AB 0C 17 94");
// Check byte: 12^37^01^AB^0D is 82, and 82^17 gives 95. The short file's last byte 0C gives 83 and
// so 94.
const QByteArray LongReply = hex("02 12 37 01 AB 0D 17 95");
const QByteArray ShortFile(300, 's');
// At 512 bytes a chunk, 1300 bytes go out as 512, 512 and 276, while the 300 bytes of ShortFile
// fit in one.
const QByteArray LongFile(1300, 'l');

// Overwrites bytes 1 and 2 of its own copy and leaves the real size alone, so a row can make the
// length field disagree with the bytes sent.
QByteArray withLength(QByteArray message, int length)
{
    message.replace(1, 2, lengthField(length));
    return message;
}

QByteArray noise(int count)
{
    return QByteArray(count, 'n');
}

// Has to match the engine's status text exactly. The count is everything held when the bytes are
// dropped, summed over deliveries, not the size of the last piece.
QString noiseLine(int count)
{
    return QString("Odrzucono nieoczekiwane dane: %1 B").arg(count);
}

} // namespace

// Qt Test runs each private slot as a test, and dispositions once per row of its table. The other
// three cover what a row cannot express: the waits armed along the way, the response time-out, and
// the two ways to stop the engine.
class SettleTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds this table by the _data suffix, so it must be renamed together with
    // dispositions.
    void dispositions_data();
    void dispositions();
    void deliveryRestartsQuietWait();
    void tickDropsWaitingBytes();
    void returnToIdleAndLostLine();
};

void SettleTest::dispositions_data()
{
    // Each row streams its values in the order of these columns, and QFETCH looks them up by name
    // and type. A new column therefore needs a value in every row.
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<QByteArrayList>("setup");      // whole messages, each followed by quiet
    QTest::addColumn<QByteArrayList>("deliveries"); // back to back, then quiet
    QTest::addColumn<QByteArray>("atOnce");         // answered before the line is quiet
    QTest::addColumn<QuietWait>("waits");           // the wait for quiet armed then
    QTest::addColumn<QByteArray>("afterQuiet");     // answered once it is quiet
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("statusLine");        // the last status line added, if any
    // A null array skips the file check, so rows that store nothing pass QByteArray().
    QTest::addColumn<QByteArray>("stored");         // the read session's data file, if made

    const QByteArray none;
    const QByteArray ack = hex("06");
    const QuietWait no = QuietWait::None;
    const QuietWait settle = QuietWait::Settle;
    const QuietWait longQuiet = QuietWait::Long;
    // The digit in r0, r1, r2 and in w1 to w4 is the session state that the setup messages lead
    // to. Each row starts from there.
    const QByteArrayList r0{};
    const QByteArrayList r1{wakeUp()};
    const QByteArrayList r2{wakeUp(), ReadHeader};
    const QByteArray block = wakeUp();
    // Full length but ending in LF, so only the end byte keeps it from being a wake-up block.
    const QByteArray odd = wakeUp('\n');

    // Read state 0.
    QTest::newRow("read 0: block ending in CR") << false << r0 << QByteArrayList{block} << ack << no << none << 1 << 0 << "" << QByteArray();
    // Unlike the other dropped counts, a full-size block with the wrong end adds no status line.
    QTest::newRow("read 0: 512 not ending in CR waits, then dropped")
        << false << r0 << QByteArrayList{odd} << none << settle << none << 0 << 0 << "" << QByteArray();
    // The pieces add up to 1 + 511 + 1 = 513. A whole block sits at offset 1, but the engine
    // matches only from the first byte held and does not search for it.
    QTest::newRow("read 0: stray byte ahead of a block is noise")
        << false << r0 << QByteArrayList{noise(1), block.left(511), block.mid(511)} << none << settle << none << 0 << 0
        << noiseLine(513) << QByteArray();
    // One byte short can still become a block, hence the long quiet and not the settle time.
    QTest::newRow("read 0: 511 are stale") << false << r0 << QByteArrayList{block.left(511)} << none << longQuiet << none << 0 << 0
                                          << noiseLine(511) << QByteArray();

    // Read state 1.
    QTest::newRow("read 1: header") << false << r1 << QByteArrayList{ReadHeader} << ack << no << none << 2 << 0
                                   << "Zapis do pliku 1237AB0C.01" << QByteArray();
    // A lone first byte might be a one-byte message, so it has to be kept until the other seven
    // complete the header.
    QTest::newRow("read 1: header as 1 + 7") << false << r1 << QByteArrayList{ReadHeader.left(1), ReadHeader.mid(1)}
                                            << ack << no << none << 2 << 0 << "Zapis do pliku 1237AB0C.01" << QByteArray();
    // One byte is also a possible start of a header, so the session ends only after the settle
    // time, and without a reply.
    QTest::newRow("read 1: EOT waits, then ends") << false << r1 << QByteArrayList{hex("04")} << none << settle << none << 0 << 0
                                                 << "> ZAKOŃCZENIE SESJI ODCZYTU" << QByteArray();
    QTest::newRow("read 1: other byte waits, then dropped") << false << r1 << QByteArrayList{hex("06")} << none << settle << none << 1
                                                           << 0 << "" << QByteArray();
    // The two ends of the range between a one-byte message and the eight-byte header.
    for (int count : {2, 7}) {
        QTest::addRow("read 1: %d are stale", count) << false << r1 << QByteArrayList{ReadHeader.left(count)} << none << longQuiet
                                                     << none << 1 << 0 << noiseLine(count) << QByteArray();
    }
    QTest::newRow("read 1: more than 8 is noise") << false << r1 << QByteArrayList{ReadHeader + hex("04")} << none << settle << none << 1
                                                 << 0 << noiseLine(9) << QByteArray();

    // Read state 2.
    const QByteArray six = withLength(sixByteMessage(), 6);
    // Read as a frame or as a six-byte message, it is complete at six bytes, so there is nothing
    // to wait for. It ends the file: the state goes back to 1.
    QTest::newRow("read 2: six bytes whose length reads 6") << false << r2 << QByteArrayList{six} << ack << no << none << 1 << 0
                                                           << "" << six;
    // No frame can be longer than a slot, so these bytes can only be a six-byte message. The
    // settle time is enough to show that no seventh byte follows.
    const QByteArray sixOther = sixByteMessage();
    QTest::newRow("read 2: six bytes whose length exceeds a slot wait") << false << r2 << QByteArrayList{sixOther} << none << settle
                                                                       << ack << 1 << 0 << "" << sixOther;
    // Six bytes whose length field promises a frame are most likely its
    // head: only the long quiet makes them a file's six-byte end.
    for (int length : {7, 99, 512}) {
        // 7 is the shortest length that still has bytes due after six, and 512 the longest a slot
        // takes.
        const QByteArray head = withLength(sixByteMessage(), length);
        QTest::addRow("read 2: six bytes whose length reads %d wait for the long quiet", length)
            << false << r2 << QByteArrayList{head} << none << longQuiet << ack << 1 << 0 << "" << head;
    }
    const QByteArray frame100 = frame(100, 0x17);
    // End mark 17 keeps the file open in state 2, where 03 would end it. The stored bytes are the
    // bare 100, with no padding up to the slot size yet.
    QTest::newRow("read 2: frame") << false << r2 << QByteArrayList{frame100} << ack << no << none << 2 << 0 << "" << frame100;
    // At six bytes held the length reads 100, so they must not be taken for a six-byte message
    // before the other 94 arrive.
    QTest::newRow("read 2: frame as 6 + rest") << false << r2 << QByteArrayList{frame100.left(6), frame100.mid(6)} << ack << no
                                              << none << 2 << 0 << "" << frame100;
    const QByteArray last512 = frame(512, 0x03);
    // The second piece is six bytes long too, but what counts is the total held, 12 by then.
    QTest::newRow("read 2: last frame as 6 + 6 + rest")
        << false << r2 << QByteArrayList{last512.left(6), last512.mid(6, 6), last512.mid(12)} << ack << no << none << 1 << 0 << ""
        << last512;
    QTest::newRow("read 2: 512-byte frame as 300 + 212") << false << r2 << QByteArrayList{last512.left(300), last512.mid(300)} << ack
                                                        << no << none << 1 << 0 << "" << last512;
    // Dropping the piece does not end the file: the state stays 2.
    QTest::newRow("read 2: a 512-byte frame's first 511 are stale")
        << false << r2 << QByteArrayList{last512.left(511)} << none << longQuiet << none << 2 << 0 << noiseLine(511) << QByteArray();
    QTest::newRow("read 2: a 512-byte frame and one more byte is noise")
        << false << r2 << QByteArrayList{last512 + hex("04")} << none << settle << none << 2 << 0 << noiseLine(513) << QByteArray();
    for (int length : {3, 4, 5}) {
        // Below 5 bytes the length field covers the end mark: only 5 ends the file.
        const QByteArray shortFrame = frame(length, 0x03);
        // The end mark is the second byte from the end: index 1 or 2 for lengths 3 and 4, inside
        // the length field, and index 3 for length 5. The frame waits because it may also be the
        // start of a six-byte message.
        QTest::addRow("read 2: frame of %d waits", length)
            << false << r2 << QByteArrayList{shortFrame} << none << settle << ack << (length == 5 ? 1 : 2) << 0 << ""
            << shortFrame;
        // The first piece already looks like a whole frame, for example 4 bytes with length 4.
        // Answering it at once would cut the message in two; held, the 4 + 2 bytes are stored as
        // one six-byte message.
        const QByteArray sixReadingShort = withLength(sixByteMessage(), length);
        QTest::addRow("read 2: six bytes whose length reads %d, split there", length)
            << false << r2 << QByteArrayList{sixReadingShort.left(length), sixReadingShort.mid(length)} << none << settle << ack << 1
            << 0 << "" << sixReadingShort;
    }
    // With 1 or 2 bytes the length field is not complete, with 4 it reads 100, and 99 is one byte
    // short. All of them can still grow into the frame.
    for (int count : {1, 2, 4, 99}) {
        QTest::addRow("read 2: %d of a frame are stale", count)
            << false << r2 << QByteArrayList{frame100.left(count)} << none << longQuiet << none << 2 << 0 << noiseLine(count)
            << QByteArray();
    }
    QTest::newRow("read 2: past the decoded length is noise") << false << r2 << QByteArrayList{frame100 + hex("04")} << none << settle
                                                             << none << 2 << 0 << noiseLine(101) << QByteArray();
    // Seven bytes are too many for the six-byte message and for a frame of 4, so no further byte
    // can make them match.
    QTest::newRow("read 2: past six when the length is short is noise")
        << false << r2 << QByteArrayList{withLength(noise(7), 4)} << none << settle << none << 2 << 0 << noiseLine(7) << QByteArray();
    QTest::newRow("read 2: past six when the length exceeds a slot is noise")
        << false << r2 << QByteArrayList{withLength(noise(7), 600)} << none << settle << none << 2 << 0 << noiseLine(7) << QByteArray();

    // Write state 0.
    QTest::newRow("write 0: block ending in CR") << true << r0 << QByteArrayList{block} << ack << no << none << 1 << 0 << ""
                                                << QByteArray();
    QTest::newRow("write 0: 512 not ending in CR waits, then dropped")
        << true << r0 << QByteArrayList{odd} << none << settle << none << 0 << 0 << "" << QByteArray();
    QTest::newRow("write 0: fewer than 512 are stale") << true << r0 << QByteArrayList{block.left(100)} << none << longQuiet << none << 0
                                                      << 0 << noiseLine(100) << QByteArray();
    QTest::newRow("write 0: more than 512 is noise") << true << r0 << QByteArrayList{noise(1) + block} << none << settle << none << 0 << 0
                                                    << noiseLine(513) << QByteArray();

    // Write state 1.
    const QByteArrayList w1{wakeUp()};
    // The header reply takes the place of an acknowledgement. State 2 is for the session's first
    // file; files opened later in the session use state 4.
    QTest::newRow("write 1: header") << true << w1 << QByteArrayList{ShortHeader} << ShortReply << no << none << 2 << 0
                                    << "Odczyt z pliku 1237AB0C.01" << QByteArray();
    QTest::newRow("write 1: header as 1 + 7") << true << w1 << QByteArrayList{ShortHeader.left(1), ShortHeader.mid(1)}
                                             << ShortReply << no << none << 2 << 0 << "Odczyt z pliku 1237AB0C.01"
                                             << QByteArray();
    QTest::newRow("write 1: EOT waits, then ends") << true << w1 << QByteArrayList{hex("04")} << none << settle << none << 0 << 0
                                                  << "> ZAKOŃCZENIE SESJI ZAPISU" << QByteArray();
    QTest::newRow("write 1: 2 to 7 are stale") << true << w1 << QByteArrayList{ShortHeader.left(7)} << none << longQuiet << none << 1
                                              << 0 << noiseLine(7) << QByteArray();
    QTest::newRow("write 1: more than 8 is noise") << true << w1 << QByteArrayList{ShortHeader + hex("04")} << none << settle << none << 1
                                                  << 0 << noiseLine(9) << QByteArray();

    // Write states 2 and 4: one answer byte per chunk of the three-chunk file.
    const QByteArrayList w2{wakeUp(), LongHeader};
    // Two chunks remain after this one, so the state does not move on to 3.
    QTest::newRow("write 2: answer byte") << true << w2 << QByteArrayList{hex("06")} << LongFile.left(512) << no << none << 2 << 0
                                         << "" << QByteArray();
    QTest::newRow("write 2: two answer bytes are noise") << true << w2 << QByteArrayList{hex("06 06")} << none << settle << none << 2 << 0
                                                        << noiseLine(2) << QByteArray();
    // The first 06 fetches the short file's only chunk, and the second answers that chunk in the
    // same message as the next header, which leads to state 4.
    const QByteArrayList w4{wakeUp(), ShortHeader, hex("06"), hex("06") + LongHeader};
    // Here 15 brings the chunk, just as 06 does in the state 2 row.
    QTest::newRow("write 4: answer byte") << true << w4 << QByteArrayList{hex("15")} << LongFile.left(512) << no << none << 4 << 0
                                         << "" << QByteArray();
    QTest::newRow("write 4: two answer bytes are noise") << true << w4 << QByteArrayList{hex("06 06")} << none << settle << none
                                                        << 4 << 0 << noiseLine(2) << QByteArray();

    // Write state 3: after the single chunk of the short file.
    const QByteArrayList w3{wakeUp(), ShortHeader, hex("06")};
    // Nine bytes: the answer to the last chunk, then the eight-byte header of the next file.
    const QByteArray next = hex("06") + LongHeader;
    QTest::newRow("write 3: answer and header") << true << w3 << QByteArrayList{next} << LongReply << no << none << 4 << 0
                                               << "Odczyt z pliku 1237AB0D.01" << QByteArray();
    // Two bytes are also the length of the closing message, so the engine must hold them until the
    // header's other seven arrive.
    QTest::newRow("write 3: answer and header as 2 + 7") << true << w3 << QByteArrayList{next.left(2), next.mid(2)} << LongReply
                                                        << no << none << 4 << 0 << "Odczyt z pliku 1237AB0D.01" << QByteArray();
    QTest::newRow("write 3: closing two bytes wait, then end") << true << w3 << QByteArrayList{hex("06 04")} << none << settle << ack << 0
                                                              << 0 << "> ZAKOŃCZENIE SESJI ZAPISU" << QByteArray();
    // The device may take as long as it needs to find its next file.
    QTest::newRow("write 3: the answer byte alone waits without limit") << true << w3 << QByteArrayList{hex("06")} << none << no
                                                                       << none << 3 << 1 << "" << QByteArray();
    // The two ends of the range between the closing two bytes and the nine of answer and header.
    for (int count : {3, 8}) {
        QTest::addRow("write 3: %d are stale", count) << true << w3 << QByteArrayList{next.left(count)} << none << longQuiet << none
                                                      << 3 << 0 << noiseLine(count) << QByteArray();
    }
    QTest::newRow("write 3: more than 9 is noise") << true << w3 << QByteArrayList{next + hex("04")} << none << settle << none << 3 << 0
                                                  << noiseLine(10) << QByteArray();
}

// Checks each row twice: after the deliveries with no quiet between them, then once the line is
// quiet. The first pass shows what is answered at once, the second what the wait decides.
void SettleTest::dispositions()
{
    QFETCH(bool, writeMode);
    QFETCH(QByteArrayList, setup);
    QFETCH(QByteArrayList, deliveries);
    QFETCH(QByteArray, atOnce);
    QFETCH(QuietWait, waits);
    QFETCH(QByteArray, afterQuiet);
    QFETCH(int, state);
    QFETCH(int, held);
    QFETCH(QString, statusLine);
    QFETCH(QByteArray, stored);

    EngineFixture f(writeMode);
    // Both files are put in place for either mode. A read session then loses the one it is to
    // store, so that any bytes found there come from the session itself.
    f.putFile("1237AB0C.01", ShortFile);
    f.putFile("1237AB0D.01", LongFile);
    if (!writeMode)
        QVERIFY(QFile::remove(f.path(ReadFile)));
    // send lets the line go quiet after the message, whereas deliver below does not. That
    // difference is what the rows test.
    for (const QByteArray& message : setup)
        f.send(message);
    // A wait left over from the setup would be mistaken for one armed by the deliveries.
    QVERIFY(!f.host.waitsForQuiet());
    f.host.forget();

    for (const QByteArray& piece : deliveries)
        f.deliver(piece);
    QCOMPARE(f.host.line.toHex(' '), atOnce.toHex(' '));
    // Only the wait in force after the last piece is compared; waits armed by earlier pieces are
    // not seen here.
    QCOMPARE(f.host.quietWait, waits);

    // Runs for rows with no armed wait too: their reply, state and held bytes must come through
    // the quiet unchanged.
    f.quiet();
    // The recorded line is not cleared in between, so it holds both replies, one after the other.
    QCOMPARE(f.host.line.toHex(' '), (atOnce + afterQuiet).toHex(' '));
    QVERIFY(!f.host.waitsForQuiet());
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(f.engine.accumulatedLength(), held);
    const QStringList added = f.host.addedLines(LogId::Status);
    // Only the last added line is compared. With none added, the null string still equals the
    // empty text in the row.
    QCOMPARE(added.isEmpty() ? QString() : added.last(), statusLine);
    // A file is complete (and takes its name) once the state is back at 1.
    if (!stored.isNull())
        QCOMPARE(f.fileBytes(state == 1 ? ReadFile : ReadFile + ".partial").toHex(' '), stored.toHex(' '));
}

// The quiet counts from the last delivery: each one starts the wait afresh.
void SettleTest::deliveryRestartsQuietWait()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(ReadHeader);
    f.host.forget();
    // Length 600 exceeds a slot, so no number of further bytes completes a frame.
    const QByteArray tooLong = withLength(noise(20), 600);
    for (int i = 0; i < 10; ++i)
        f.deliver(tooLong.mid(i * 2, 2));
    // Every piece starts the wait afresh; which one depends on what could
    // still match: a frame's head at 2 and 4, only a six-byte message from 6.
    const QList<QuietWait> starts{QuietWait::Long, QuietWait::Long, QuietWait::Settle, QuietWait::Settle, QuietWait::Settle,
                                  QuietWait::Settle, QuietWait::Settle, QuietWait::Settle, QuietWait::Settle, QuietWait::Settle};
    // The totals held run 2, 4, 6 up to 20, with one entry per delivery. A piece that left an
    // earlier wait running would make the list shorter.
    QCOMPARE(f.host.quietStarts, starts);
    f.quiet();
    // One line for all 20 bytes shows that nothing was dropped between the pieces.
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
    // The accepted frame has armed the response time-out, without which the tick below would have
    // nothing to stand for.
    QVERIFY(f.host.timerArmed);
    f.host.forget();
    // Delivered without quiet, so the six bytes are held and the settle wait runs beside the
    // response timer.
    f.deliver(sixByteMessage());
    QVERIFY(f.host.waitsForQuiet());
    f.engine.responseTimeoutElapsed();
    QCOMPARE(f.host.line, hex("15"));
    // If the wait outlived the tick, the next quiet would act on bytes that are already gone.
    QVERIFY(!f.host.waitsForQuiet());
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

// Compares two ways to stop: cancelTimers halts both timers but keeps the session, while
// returnToIdle also clears the state and the held bytes.
void SettleTest::returnToIdleAndLostLine()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(ReadHeader);
    f.send(frame(40, 0x17));
    f.deliver(sixByteMessage());
    QVERIFY(f.host.timerArmed && f.host.waitsForQuiet());

    // Has to come before returnToIdle, which leaves no state or bytes to show that cancelTimers
    // keeps them.
    f.engine.cancelTimers();
    QVERIFY(!f.host.timerArmed && !f.host.waitsForQuiet());
    QCOMPARE(f.engine.sessionState(), 2);
    // The six bytes stay held although no wait is left to decide on them.
    QCOMPARE(f.engine.accumulatedLength(), 6);

    f.engine.returnToIdle();
    QVERIFY(!f.host.timerArmed && !f.host.waitsForQuiet());
    QCOMPARE(f.engine.sessionState(), 0);
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SettleTest)
#include "tst_engine_settle.moc"
