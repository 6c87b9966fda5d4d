// The read session: the device saves its files, the PC stores them in slots.
#include "EngineFixture.h"

#include "engine/DataStore.h"
#include "engine/LengthField.h"

#include <QtTest>


using namespace norvane;
using namespace norvane::test;

namespace {

// The tests pair these bytes with the name AB37CDEF.01: bytes 0, 1, 3 and 4 give the eight digits
// before the dot, byte 2 the two after it. Byte 1, here 37, is the kind byte that brings record
// lines.
const QByteArray RecordName = hex("AB 37 01 CD EF"); // AB37CDEF.01, a record file
const QString RecordFile = "AB37CDEF.01";
// Where a record file lies until it is complete.
const QString RecordPartial = RecordFile + ".partial";
// The same byte order as above: 11 12 33 44 before the dot, 02 after it.
const QByteArray PlainName = hex("11 12 02 33 44"); // 11123344.02, kind 0x12
const QString PlainFile = "11123344.02";

// Compared with the whole of calls(), so it proves that one ACK was written and nothing else, not
// just that an ACK was among the writes.
const QStringList Ack{"writeString 06"};

// A read session that has taken its wake-up block and the header of nameBytes.
void openFile(EngineFixture& f, const QByteArray& nameBytes)
{
    // Leaves the engine in state 2 with no message stored yet. The forget() at the end keeps the
    // header's own ACK and log lines out of what a test then checks.
    f.wakeUp();
    f.send(fileHeader(nameBytes));
    f.host.forget();
}

} // namespace

// Each test builds its own EngineFixture, so no session state or stored file passes from one test
// or data row to the next. Qt Test feeds a slot from the one of the same name ending in _data.
class ReadSessionTest : public QObject {
    Q_OBJECT

private slots:
    void typicalExchange();
    void frameInPieces_data();
    void frameInPieces();
    void sixByteMessageStored_data();
    void sixByteMessageStored();
    void sixHeldMidFrame_data();
    void sixHeldMidFrame();
    void slotsLeaveZeroGaps();
    void shortAccumulationNeverAFrame_data();
    void shortAccumulationNeverAFrame();
    void recordLine_data();
    void recordLine();
    void recordNumberRestartsPerFile();
    void sameNameTwiceReplacesFile_data();
    void sameNameTwiceReplacesFile();
    void frameTooLongForSlot_data();
    void frameTooLongForSlot();
    void messageNotStored_data();
    void messageNotStored();
};

// Follows the session state through 0, 1, 2 and back: the wake-up gives 1, a header 2, a file's
// last message 1 again, and EOT in state 1 gives 0.
void ReadSessionTest::typicalExchange()
{
    EngineFixture f(false);
    // An old line in the log and a visible progress bar are needed here, or the clearing at the
    // wake-up and the hiding at the end of the session would have nothing to act on.
    f.host.addLogLine(LogId::Status, "> Gotowość do odczytu...", true);
    f.host.progressVisible = true;

    f.send(wakeUp());
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.host.statusClears, 1);
    QVERIFY(f.host.status.isEmpty());
    QCOMPARE(f.engine.sessionState(), 1);
    f.host.forget();

    // A record file of three frames, the third marked as the last.
    f.send(fileHeader(RecordName));
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.host.lines(LogId::Status), QStringList{"Zapis do pliku AB37CDEF.01"});
    QCOMPARE(f.host.selections(LogId::Status), QList<bool>{true});
    // In state 1 the record log gets the byte count of what arrived, unselected: 8 for a file
    // header here, 1 for the EOT further down.
    QCOMPARE(f.host.lines(LogId::Record), QStringList{"8"});
    QCOMPARE(f.host.selections(LogId::Record), QList<bool>{false});
    // A header does not start the response time-out; only a stored frame that is not the file's
    // last does.
    QVERIFY(f.host.timerCalls.isEmpty());
    QCOMPARE(f.engine.sessionState(), 2);
    QVERIFY(!f.fileExists(RecordFile)); // started by its first message
    f.host.forget();

    // The second frame fills its slot to the last byte and has 1 in byte 3, so its record line
    // carries no PLU number. The other two are shorter than a slot and have 0 there.
    const QByteArrayList frames{recordFrame(40, 0x17, 0, 0x001234),
                                recordFrame(512, 0x17, 1, 0x000001),
                                recordFrame(100, 0x03, 0, 0x998877)};
    const QStringList recordLines{"Rekord 1>  PLU#001234", "Rekord 2> ", "Rekord 3>  PLU#998877"};
    for (int i = 0; i < frames.size(); ++i) {
        const bool last = i == frames.size() - 1;
        f.send(frames[i]);
        QCOMPARE(f.host.calls(), Ack);
        QCOMPARE(f.host.recordAdded.size(), 1);
        QCOMPARE(f.host.recordAdded[0].text, recordLines[i]);
        QVERIFY(f.host.recordAdded[0].selectLast);
        QCOMPARE(f.host.positionsSet, QList<int>{i + 1});
        // Each stored frame first disarms the time-out. It is armed again only if more frames are
        // due, so the last one leaves a lone false.
        QCOMPARE(f.host.timerCalls, last ? QList<bool>{false} : (QList<bool>{false, true}));
        QCOMPARE(f.engine.sessionState(), last ? 1 : 2);
        // After a frame the index names the next free slot, so it equals the number of frames
        // stored so far in this file.
        QCOMPARE(f.engine.receiveSlotIndex(), i + 1);
        f.host.forget();
    }
    // Two full slots and the bare last frame give 1124 bytes: the gap after a frame is filled up
    // to the next slot, but nothing is added behind the last message.
    const QByteArray stored = f.fileBytes(RecordFile);
    QCOMPARE(stored.size(), 2 * 512 + 100);
    QCOMPARE(stored.left(40), frames[0]);
    QCOMPARE(stored.mid(40, 512 - 40), QByteArray(512 - 40, '\0'));
    QCOMPARE(slot(stored, 1), frames[1]);
    QCOMPARE(slot(stored, 2), frames[2]);

    // A file that is no record file, ended by a six-byte message.
    f.send(fileHeader(PlainName));
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.host.lines(LogId::Status).last(), QString("Zapis do pliku 11123344.02"));
    f.host.forget();
    // No record lines for a file that is no record file.
    const QByteArray plainFrame = frame(20, 0x17);
    f.send(plainFrame);
    QCOMPARE(f.host.calls(), Ack);
    QVERIFY(f.host.recordAdded.isEmpty());
    f.host.forget();
    f.send(sixByteMessage());
    QCOMPARE(f.host.calls(), Ack);
    QVERIFY(f.host.recordAdded.isEmpty());
    QVERIFY(f.host.positionsSet.isEmpty());
    QCOMPARE(f.host.timerCalls, QList<bool>{false});
    QCOMPARE(f.engine.sessionState(), 1);
    // The index stays at 1, although the six-byte message was stored in slot 1: such a message
    // ends the file without moving the index on.
    QCOMPARE(f.engine.receiveSlotIndex(), 1);
    QCOMPARE(f.fileBytes(PlainFile), plainFrame + QByteArray(512 - 20, '\0') + sixByteMessage());
    f.host.forget();

    // In state 1 a single EOT closes the session. It is logged but gets no answer.
    f.send(hex("04"));
    QVERIFY(f.host.writes.isEmpty());
    // lines() still shows what was logged before the calls of forget(), while recordAdded below
    // holds only what came after the last one.
    QCOMPARE(f.host.lines(LogId::Status),
             (QStringList{"Zapis do pliku AB37CDEF.01", "Zapis do pliku 11123344.02",
                          "> ZAKOŃCZENIE SESJI ODCZYTU"}));
    QCOMPARE(f.host.selections(LogId::Status), (QList<bool>{true, true, true}));
    QCOMPARE(f.host.recordAdded.size(), 1);
    QCOMPARE(f.host.recordAdded[0].text, QString("1"));
    QCOMPARE(f.host.visibilitySet, QList<bool>{false});
    QCOMPARE(f.engine.sessionState(), 0);
    f.host.forget();

    // Another pass needs nothing from the operator; the bar stays hidden.
    f.send(wakeUp());
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.host.statusClears, 1);
    QVERIFY(f.host.visibilitySet.isEmpty());
    QCOMPARE(f.engine.sessionState(), 1);
}

void ReadSessionTest::frameInPieces_data()
{
    // Every row adds up to 40. The breaks fall before, inside and just after the length field in
    // bytes 1 and 2, and before the last byte. No row stops at six bytes held, as that would end
    // the file: 5+2 goes from 5 to 7.
    QTest::addColumn<QList<int>>("pieces");
    QTest::newRow("40") << QList<int>{40};
    QTest::newRow("1+1+38") << QList<int>{1, 1, 38};
    QTest::newRow("2+38") << QList<int>{2, 38};
    QTest::newRow("3+37") << QList<int>{3, 37};
    QTest::newRow("5+2+33") << QList<int>{5, 2, 33};
    QTest::newRow("39+1") << QList<int>{39, 1};
}

void ReadSessionTest::frameInPieces()
{
    QFETCH(QList<int>, pieces);
    EngineFixture f(false);
    openFile(f, RecordName);
    const QByteArray message = recordFrame(40, 0x17, 0, 0x001234);
    // held is the number of bytes delivered so far. No write may come before the last piece, so an
    // ACK for half a frame fails at the piece that caused it.
    for (int i = 0, held = 0; i < pieces.size(); ++i) {
        f.deliver(message.mid(held, pieces[i]));
        held += pieces[i];
        QCOMPARE(f.host.writes.size(), i + 1 == pieces.size() ? 1 : 0);
    }
    QCOMPARE(f.host.calls(), Ack);
    // The end byte 0x17 leaves the file open, so the frame lies under the partial name. It is 40
    // bytes long, not 512, because no later slot has been written yet.
    QCOMPARE(f.fileBytes(RecordPartial), message);
    QCOMPARE(f.host.addedLines(LogId::Record), QStringList{"Rekord 1>  PLU#001234"});
}

void ReadSessionTest::sixByteMessageStored_data()
{
    // In two rows the length field itself reads 6, so the message would also pass as a complete
    // frame. It must still be handled as a six-byte message, without a record line.
    QTest::addColumn<int>("framesBefore");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("only message of a file") << 0 << hex("01 02 03 04 05 06");
    QTest::newRow("length field reads 6") << 0 << hex("02 00 06 00 03 00");
    QTest::newRow("after two frames") << 2 << hex("02 00 06 00 03 00");
}

// Stored in the next slot as it is; no record line, no progress step, one ACK.
void ReadSessionTest::sixByteMessageStored()
{
    QFETCH(int, framesBefore);
    QFETCH(QByteArray, message);
    EngineFixture f(false);
    openFile(f, RecordName);
    QByteArray expected;
    // Each frame is followed by another message and so takes a full slot in the expected bytes.
    // With two frames before it, the message starts at 1024 and the file ends at 1030.
    for (int i = 0; i < framesBefore; ++i) {
        const QByteArray fr = recordFrame(30, 0x17, 0, 0x000001);
        f.send(fr);
        expected += fr + QByteArray(512 - fr.size(), '\0');
    }
    f.host.forget();

    f.send(message);
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.fileBytes(RecordFile), expected + message);
    QVERIFY(f.host.recordAdded.isEmpty());
    QVERIFY(f.host.positionsSet.isEmpty());
    // The disarm comes even when no frame went before and the time-out was not running.
    QCOMPARE(f.host.timerCalls, QList<bool>{false});
    QVERIFY(!f.host.timerArmed);
    QCOMPARE(f.engine.receiveSlotIndex(), framesBefore);
    QCOMPARE(f.engine.sessionState(), 1);
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

void ReadSessionTest::sixHeldMidFrame_data()
{
    // length is the size of the whole frame; the remainder after the first six bytes is 1, 8 or
    // 14. That count is what the record log shows, and only the remainder of 8 opens a file and is
    // answered.
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("countLines");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("state");
    QTest::newRow("rest of 1 is dropped") << 7 << QStringList{"1"} << 0 << 1;
    QTest::newRow("rest of 8 is a file header") << 14 << QStringList{"8"} << 0 << 2;
    QTest::newRow("rest of 14 is line noise") << 20 << QStringList{"14"} << 0 << 1;
}

// A frame that leaves exactly six bytes held after a call ends the file there;
// its remainder is read by the rules of state 1.
void ReadSessionTest::sixHeldMidFrame()
{
    QFETCH(int, length);
    QFETCH(QStringList, countLines);
    QFETCH(int, held);
    QFETCH(int, state);
    EngineFixture f(false);
    openFile(f, RecordName);
    const QByteArray message = recordFrame(length, 0x03, 0, 0x001234);

    // The length field announces 7, 14 or 20 bytes, yet six bytes held at the end of a call count
    // as a message of their own. The file is therefore complete and found under its final name.
    f.send(message.left(6));
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.engine.sessionState(), 1);
    QCOMPARE(f.fileBytes(RecordFile), message.left(6));
    QVERIFY(f.host.recordAdded.isEmpty());
    f.host.forget();

    f.send(message.mid(6));
    QCOMPARE(f.host.addedLines(LogId::Record), countLines);
    QCOMPARE(f.engine.accumulatedLength(), held);
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(f.host.calls(), state == 2 ? Ack : QStringList{});
    // The remainder changes nothing on disk. Even where it is taken as a header, a file is started
    // only by its first message.
    QCOMPARE(f.fileBytes(RecordFile), message.left(6));
}

// Three padded slots and a last frame of 20 bytes make 3 * 512 + 20 = 1556, with 512 - 20 = 492
// zero bytes in each gap.
void ReadSessionTest::slotsLeaveZeroGaps()
{
    EngineFixture f(false);
    openFile(f, RecordName);
    QByteArrayList frames;
    for (int i = 0; i < 4; ++i) {
        frames << frame(20, i == 3 ? 0x03 : 0x17, i);
        f.send(frames.last());
    }
    const QByteArray stored = f.fileBytes(RecordFile);
    QCOMPARE(stored.size(), 1556);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(slot(stored, i), frames[i] + QByteArray(492, '\0'));
    QCOMPARE(slot(stored, 3), frames[3]);
}

void ReadSessionTest::shortAccumulationNeverAFrame_data()
{
    // The number of bytes sent equals the length expected from the header, so a check of the
    // length alone would take them for a whole frame.
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QList<int>>("pieces");
    // The header's bytes 1 and 2 leave the expected length at 1 or 2. The bytes are
    // EOT, which ends nothing in state 2.
    QTest::newRow("1 byte, length 1") << hex("00 01 01 00 00") << QList<int>{1};
    QTest::newRow("2 bytes, length 2") << hex("00 02 01 00 00") << QList<int>{2};
    QTest::newRow("1+1 bytes, length 2") << hex("00 02 01 00 00") << QList<int>{1, 1};
}

void ReadSessionTest::shortAccumulationNeverAFrame()
{
    QFETCH(QByteArray, nameBytes);
    QFETCH(QList<int>, pieces);
    EngineFixture f(false);
    openFile(f, nameBytes);
    const QByteArray header = fileHeader(nameBytes);
    // Checks the premise of the rows: bytes 1 and 2 of the header must decode to the row's length,
    // or the test would pass without reaching the case it is for.
    QCOMPARE(decodeLength(static_cast<std::uint8_t>(header[1]), static_cast<std::uint8_t>(header[2])),
             static_cast<int>(nameBytes[1]));
    int total = 0;
    for (int piece : pieces)
        total += piece;
    // Delivered unchanged, these bytes stay held and unanswered until the line falls quiet.
    feedPieces(f.engine, QByteArray(total, 0x04), pieces);
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.accumulatedLength(), total);
    // Once the line stays quiet they are a stale piece, dropped unanswered.
    f.quiet();
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.accumulatedLength(), 0);
    QCOMPARE(f.engine.sessionState(), 2);
    QCOMPARE(f.engine.receiveSlotIndex(), 0);
    // The folder is empty, so not even a partial file was started.
    QVERIFY(QDir(f.dir.path()).isEmpty());
}

void ReadSessionTest::recordLine_data()
{
    // Byte 3 must be exactly 0 for the PLU number to appear; both 1 and FF suppress it. The number
    // is shown as six upper-case hex digits with leading zeros kept.
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("byte 3 is 0") << RecordName << recordFrame(40, 0x17, 0, 0x001234)
                                 << QStringList{"Rekord 1>  PLU#001234"};
    QTest::newRow("byte 3 is 1") << RecordName << recordFrame(40, 0x17, 1, 0x001234)
                                 << QStringList{"Rekord 1> "};
    QTest::newRow("byte 3 is FF") << RecordName << recordFrame(40, 0x17, char(0xFF), 0x001234)
                                  << QStringList{"Rekord 1> "};
    QTest::newRow("upper-case digits") << RecordName << recordFrame(512, 0x03, 0, 0xABCDEF)
                                       << QStringList{"Rekord 1>  PLU#ABCDEF"};
    // The shortest frame here that still shows a number. Its end byte 0x0B equals the middle byte
    // of 0A0B0C, so the expected digits hold even if the two share a place.
    QTest::newRow("seven bytes") << RecordName << recordFrame(7, 0x0B, 0, 0x0A0B0C)
                                 << QStringList{"Rekord 1>  PLU#0A0B0C"};
    // Too short to hold the PLU number: the line without it.
    QTest::newRow("five bytes") << RecordName << recordFrame(5, 0x17, 0, 0) << QStringList{"Rekord 1> "};
    QTest::newRow("three bytes") << RecordName << frame(3, 0x00) << QStringList{"Rekord 1> "};
    // Any kind byte other than 37 tried here gives no record line, the neighbouring value 36
    // included.
    QTest::newRow("kind byte 0x12") << PlainName << recordFrame(40, 0x17, 0, 0x001234)
                                    << QStringList{};
    QTest::newRow("kind byte 0x36") << hex("AB 36 01 CD EF") << recordFrame(40, 0x17, 0, 0x001234)
                                    << QStringList{};
}

void ReadSessionTest::recordLine()
{
    QFETCH(QByteArray, nameBytes);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, lines);
    EngineFixture f(false);
    openFile(f, nameBytes);
    f.send(message);
    // The ACK does not depend on the record line: short frames and files of another kind are
    // acknowledged just the same.
    QCOMPARE(f.host.calls(), Ack);
    QCOMPARE(f.host.addedLines(LogId::Record), lines);
    QCOMPARE(f.host.addedSelections(LogId::Record), QList<bool>(lines.size(), true));
}

void ReadSessionTest::recordNumberRestartsPerFile()
{
    // The second header follows in the same session without a new wake-up, so it is the header,
    // not the start of a session, that sets the numbering back to 1.
    EngineFixture f(false);
    f.wakeUp();
    for (const QByteArray& name : {RecordName, hex("AB 37 02 CD EF")}) {
        f.send(fileHeader(name));
        f.send(recordFrame(30, 0x17, 0, 0x000001));
        f.send(recordFrame(30, 0x03, 0, 0x000002));
    }
    QCOMPARE(f.host.lines(LogId::Record),
             (QStringList{"8", "Rekord 1>  PLU#000001", "Rekord 2>  PLU#000002", "8",
                          "Rekord 1>  PLU#000001", "Rekord 2>  PLU#000002"}));
}

void ReadSessionTest::sameNameTwiceReplacesFile_data()
{
    // The first file has 2 * 512 + 300 = 1324 bytes. The second has 6, 10 or 3 * 512 + 100 = 1636,
    // so both a leftover tail and a cut-off end would show.
    QTest::addColumn<QByteArrayList>("second");
    QTest::newRow("shorter: one six-byte message") << QByteArrayList{sixByteMessage()};
    QTest::newRow("shorter: one frame") << QByteArrayList{frame(10, 0x03)};
    QTest::newRow("longer") << QByteArrayList{frame(512, 0x17), frame(512, 0x17), frame(512, 0x17),
                                              frame(100, 0x03)};
}

void ReadSessionTest::sameNameTwiceReplacesFile()
{
    QFETCH(QByteArrayList, second);
    EngineFixture f(false);
    f.wakeUp();
    f.send(fileHeader(RecordName));
    f.send(frame(512, 0x17));
    f.send(frame(512, 0x17));
    f.send(frame(300, 0x03));
    QCOMPARE(f.fileBytes(RecordFile).size(), 1324);

    f.send(fileHeader(RecordName));
    QByteArray expected;
    for (const QByteArray& message : second) {
        f.send(message);
        expected += message;
        // Compares contents, not positions: in a new row, no earlier message may equal the last
        // one, or its padding would be missing from the expected bytes.
        if (message != second.last())
            expected += QByteArray(512 - message.size(), '\0');
    }
    QCOMPARE(f.engine.sessionState(), 1);
    QCOMPARE(f.fileBytes(RecordFile), expected);
}

void ReadSessionTest::frameTooLongForSlot_data()
{
    // field is written into bytes 1 and 2 of the message and sent is the number of bytes
    // delivered. 513 is the first length that no longer fits a slot.
    QTest::addColumn<int>("framesBefore");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("sent");
    QTest::addColumn<QString>("statusLine");
    QTest::newRow("513, first frame") << 0 << lengthField(513) << 513 << "Odrzucono ramkę o długości 513 B";
    QTest::newRow("513, time-out armed") << 1 << lengthField(513) << 513 << "Odrzucono ramkę o długości 513 B";
    QTest::newRow("516") << 1 << lengthField(516) << 516 << "Odrzucono ramkę o długości 516 B";
    QTest::newRow("999") << 0 << lengthField(999) << 999 << "Odrzucono ramkę o długości 999 B";
    // FF FF promises more than the accumulation can hold.
    QTest::newRow("FF FF") << 1 << hex("FF FF") << 2053 << "Odrzucono nieoczekiwane dane: 2053 B";
}

// Neither stored nor answered, and the time-out is left as it was.
void ReadSessionTest::frameTooLongForSlot()
{
    QFETCH(int, framesBefore);
    QFETCH(QByteArray, field);
    QFETCH(int, sent);
    QFETCH(QString, statusLine);
    EngineFixture f(false);
    openFile(f, RecordName);
    for (int i = 0; i < framesBefore; ++i)
        f.send(frame(100, 0x17));
    // Taken before the bad frame, to show that a rejected one changes neither the stored bytes
    // nor, for a first frame, creates the partial file.
    const QByteArray before = f.fileBytes(RecordPartial);
    const bool armed = f.host.timerArmed;
    f.host.forget();

    QByteArray message = frame(sent, 0x03);
    message.replace(1, 2, field);
    f.send(message);
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.host.lines(LogId::Status).last(), statusLine);
    QCOMPARE(f.host.statusAdded.size(), 1);
    QVERIFY(f.host.statusAdded[0].selectLast);
    QVERIFY(f.host.recordAdded.isEmpty());
    QVERIFY(f.host.timerCalls.isEmpty());
    QCOMPARE(f.host.timerArmed, armed);
    QCOMPARE(f.engine.accumulatedLength(), 0);
    // The rejected frame carries the end byte 0x03, but since it is not stored it does not end the
    // file. The state stays 2 and the slot index stands still, which lets the repeat take the same
    // slot.
    QCOMPARE(f.engine.sessionState(), 2);
    QCOMPARE(f.engine.receiveSlotIndex(), framesBefore);
    QCOMPARE(f.fileExists(RecordPartial), framesBefore > 0);
    QCOMPARE(f.fileBytes(RecordPartial), before);

    // The frame sent again in a fitting length goes into the slot it was meant for.
    const QByteArray good = frame(200, 0x03);
    f.send(good);
    QCOMPARE(f.host.calls(), Ack);
    // It is the last: the file is complete and takes its name.
    QCOMPARE(slot(f.fileBytes(RecordFile), framesBefore), good);
    QVERIFY(!f.fileExists(RecordPartial));
}

void ReadSessionTest::messageNotStored_data()
{
    // Two messages with three faults each give six rows. Both messages end a file, because the
    // third fault only shows when the finished file takes its name.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("message");
    // A file's last message: a folder at the data file's path stops it only
    // when it is complete and takes its name.
    for (const QByteArray& message : {recordFrame(40, 0x03, 0, 0x001234), sixByteMessage()}) {
        const char* what = message.size() == 6 ? "six-byte message" : "frame";
        QTest::addRow("missing folder, %s", what) << "missing folder" << message;
        QTest::addRow("folder is a regular file, %s", what) << "folder is a file" << message;
        QTest::addRow("folder at the data file's path, %s", what) << "folder at the path" << message;
    }
}

// The error leaves the step before any answer: the message is dropped, the
// state stays 2, the time-out stays disarmed; a message that cannot be stored
// is never acknowledged.
void ReadSessionTest::messageNotStored()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, message);
    EngineFixture f(false);
    // The fault is set up before the session opens. That works because wake-up and header write no
    // file, so openFile() passes and the error comes with the first message.
    if (fault == "missing folder") {
        f.setFolder(f.path("missing"));
    } else if (fault == "folder is a file") {
        f.putFile("plain-file", "x");
        f.setFolder(f.path("plain-file"));
    } else if (fault == "folder at the path") {
        // An empty folder where the data file should go is not a file to replace.
        QVERIFY(QDir(f.dir.path()).mkdir(RecordFile));
    }
    openFile(f, RecordName);
    f.host.forget();

    QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(message));
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.sessionState(), 2);
    // Dropped, so that the device's repeat starts afresh.
    QCOMPARE(f.engine.accumulatedLength(), 0);
    // The lone false shows the order: the time-out is disarmed before the store is tried, and the
    // error leaves before it could be armed again.
    QCOMPARE(f.host.timerCalls, QList<bool>{false});
    QVERIFY(!f.host.timerArmed);
    // The slot index has not moved, so a repeat of the message would again be meant for slot 0.
    QCOMPARE(f.engine.receiveSlotIndex(), 0);
    QVERIFY(f.host.recordAdded.isEmpty());
    QVERIFY(f.host.positionsSet.isEmpty());
    // The failed rename must leave the folder in place rather than remove it to make room for the
    // file.
    if (fault == "folder at the path")
        QVERIFY(QFileInfo(f.path(RecordFile)).isDir());
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(ReadSessionTest)
#include "tst_engine_readsession.moc"
