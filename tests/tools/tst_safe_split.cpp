/*
 * Checks how a message for the PC is cut into writes that never leave the PC holding a count it
 * would act on too early. The data runs through three calls: recognisedCounts() lists those counts
 * for a wait state and a message, splitBoundaries() places cuts between them, and planWrites()
 * turns cuts and a time per byte into offsets, lengths and times. The first test compares the
 * counts with fixed lists; the later ones take them from recognisedCounts() and check cuts and
 * writes against them. Times are only compared, so nothing here waits.
 */
#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/LineFormat.h"
#include "tools/norvane-device/SafeSplit.h"
#include "tools/norvane-device/SendPlan.h"

#include <QTest>

using namespace norvane::device;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(PcWait)

namespace norvane::device {

// It sits in the namespace of PacedWrite so that QCOMPARE finds it by argument-dependent lookup;
// without it a failed comparison of two plans could not print the writes that differ.
char *toString(const PacedWrite &write)
{
    // QTest::toString allocates the text with new[], and QCOMPARE frees it with delete[], so a
    // pointer to a local buffer must not be returned here.
    return QTest::toString(QStringLiteral("{%1, %2, %3 ns}").arg(write.offset).arg(write.length).arg(write.at.count()));
}

} // namespace norvane::device

namespace {

QByteArray nineByteMessage()
{
    // The answer byte shifts the header's counts by one: 1 and 8 for the header alone become 2 and
    // 9 here.
    return control::ACK + fileHeader({0x12, 0x37, 0x01, 0xAB, 0x0C});
}

} // namespace

// Where a message may be cut so that the PC, which acts on the exact count of
// bytes it holds, never acts on part of it.
class TestSafeSplit : public QObject {
    Q_OBJECT
private slots:
    void recognisedCounts_data();
    void recognisedCounts();
    void cutsAvoidRecognisedCounts_data();
    void cutsAvoidRecognisedCounts();
    void bytePacedPlan();
    void splitAndPacedPlan();
    void characterTime_data();
    void characterTime();
};

// The counts depend on what the PC waits for as well as on the bytes. In each row but the one
// reading below 3, the full message length is the last count.
void TestSafeSplit::recognisedCounts_data()
{
    QTest::addColumn<PcWait>("wait");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<int>>("counts");
    // 32 data bytes and 5 bytes of framing make 37, the second count of the frame row; 6 is there
    // because a frame passes through the length of a six-byte message.
    const QByteArray frame = buildFrame(QByteArray(32, 'x'), false);
    QTest::newRow("wake-up") << PcWait::ReadWakeUp << wakeUpBlock() << QList<int>{512};
    QTest::newRow("read header") << PcWait::ReadHeader << fileHeader({}) << QList<int>{1, 8};
    QTest::newRow("frame") << PcWait::ReadMessage << frame << QList<int>{6, 37};
    QTest::newRow("six-byte message") << PcWait::ReadMessage << sixByteMessage('a') << QList<int>{6};
    // The PC decodes a length from any six-byte message's bytes 1 and 2 and
    // takes that count as a frame.
    QTest::newRow("six-byte message reading 4")
        << PcWait::ReadMessage << QByteArray("\x02\x00\x04\x00\x03\x07", 6) << QList<int>{4, 6};
    // Bytes 1 and 2 read 2 here, too short for a frame, so the length adds no count and only 6
    // remains, although the message has 8 bytes.
    QTest::newRow("frame reading below 3")
        << PcWait::ReadMessage << QByteArray("\x02\x00\x02\x00\x00\x00\x17\x00", 8) << QList<int>{6};
    QTest::newRow("write header") << PcWait::WriteHeader << fileHeader({}) << QList<int>{1, 8};
    QTest::newRow("answer byte + header") << PcWait::WriteAfterLastChunk << nineByteMessage() << QList<int>{2, 9};
    QTest::newRow("two-byte end")
        << PcWait::WriteAfterLastChunk << QByteArray("\x06\x04", 2) << QList<int>{2};
    QTest::newRow("answer byte") << PcWait::WriteChunkRequest << QByteArray(1, control::ACK) << QList<int>{1};
}

void TestSafeSplit::recognisedCounts()
{
    QFETCH(PcWait, wait);
    QFETCH(QByteArray, message);
    QFETCH(QList<int>, counts);
    // The qualified name is needed: inside the class the test slot of the same name hides the free
    // function.
    QCOMPARE(norvane::device::recognisedCounts(wait, message), counts);
}

void TestSafeSplit::cutsAvoidRecognisedCounts_data()
{
    QTest::addColumn<PcWait>("wait");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("pieces");
    const QByteArray frame = buildFrame(QByteArray(507, 'x'), true);
    // The piece numbers run from fewer than the possible cuts to 600, more than even the 512-byte
    // frame has bytes, so both limits on the number of cuts are reached.
    for (int pieces : {2, 3, 4, 7, 9, 600}) {
        QTest::addRow("header in %d", pieces) << PcWait::ReadHeader << fileHeader({}) << pieces;
        QTest::addRow("answer + header in %d", pieces) << PcWait::WriteAfterLastChunk << nineByteMessage() << pieces;
        QTest::addRow("12-byte frame in %d", pieces)
            << PcWait::ReadMessage << buildFrame(QByteArray(7, 'x'), false) << pieces;
        QTest::addRow("512-byte frame in %d", pieces) << PcWait::ReadMessage << frame << pieces;
        QTest::addRow("six-byte message in %d", pieces)
            << PcWait::ReadMessage << QByteArray("\x02\x00\x04\x00\x03\x07", 6) << pieces;
        QTest::addRow("two-byte end in %d", pieces)
            << PcWait::WriteAfterLastChunk << QByteArray("\x06\x04", 2) << pieces;
    }
    QTest::newRow("answer byte") << PcWait::WriteChunkRequest << QByteArray(1, control::ACK) << 5;
}

void TestSafeSplit::cutsAvoidRecognisedCounts()
{
    QFETCH(PcWait, wait);
    QFETCH(QByteArray, message);
    QFETCH(int, pieces);
    const int size = int(message.size());
    const QList<int> recognised = norvane::device::recognisedCounts(wait, message);
    // Counts the places where a cut is allowed. A 12-byte frame has 11 inner places and loses 6,
    // which leaves 10; a one-byte message has none.
    int safe = 0;
    for (int count = 1; count < size; ++count)
        safe += recognised.contains(count) ? 0 : 1;

    const QList<int> cuts = splitBoundaries(size, recognised, pieces);
    // The requested pieces are an upper limit. The 12-byte frame in 9 pieces gets 8 cuts, in 600
    // pieces only 10.
    QCOMPARE(cuts.size(), std::min(pieces - 1, safe));
    for (qsizetype i = 0; i < cuts.size(); ++i) {
        QVERIFY(cuts[i] > 0 && cuts[i] < size);
        QVERIFY2(!recognised.contains(cuts[i]), qPrintable(QString::number(cuts[i])));
        // Strictly rising cuts inside the message mean that no piece is empty.
        if (i > 0)
            QVERIFY(cuts[i] > cuts[i - 1]);
    }

    // The plan writes every byte once, in order, with no write ending on a
    // recognised count before the last.
    const QList<PacedWrite> writes = planWrites(size, recognised, pieces, 0ns);
    // With 0 ns a byte the pieces are not divided further, so there is one write for each piece.
    QCOMPARE(writes.size(), cuts.size() + 1);
    int next = 0;
    for (const PacedWrite &write : writes) {
        QCOMPARE(write.offset, next);
        next += write.length;
        // The last write is exempt because it completes the message, where the PC is meant to act.
        QVERIFY(next == size || !recognised.contains(next));
    }
    QCOMPARE(next, size);
}

void TestSafeSplit::bytePacedPlan()
{
    // Byte by byte, except that the header's first two bytes go together:
    // with the answer byte before them, 2 bytes held would end the exchange.
    const QByteArray message = nineByteMessage();
    // One piece means no cuts, so the writes are divided by the time per byte alone.
    const QList<PacedWrite> writes =
        planWrites(9, norvane::device::recognisedCounts(PcWait::WriteAfterLastChunk, message), 1, 1000ns);
    // The write at offset 1 carries two bytes and takes the PC from 1 byte held to 3, past the
    // count of 2.
    QList<PacedWrite> expected{{0, 1, 0ns}, {1, 2, 1000ns}};
    // A write is due at its offset times the byte time, not at its index: the third write starts
    // at offset 3 and so at 3000 ns, which keeps the pace after the joined pair.
    for (int offset = 3; offset < 9; ++offset)
        expected.append({offset, 1, 1000ns * offset});
    QCOMPARE(writes, expected);
}

void TestSafeSplit::splitAndPacedPlan()
{
    // Two pieces of a 12-byte frame: cut at 6 would be a six-byte message, so
    // the cut moves to 5 or 7; within pieces bytes go one by one except 5+6.
    const QByteArray frame = buildFrame(QByteArray(7, 'x'), false);
    const QList<int> recognised = norvane::device::recognisedCounts(PcWait::ReadMessage, frame);
    const QList<PacedWrite> writes = planWrites(12, recognised, 2, 10us);
    int next = 0;
    for (const PacedWrite &write : writes) {
        QCOMPARE(write.offset, next);
        // Two pieces have a single cut, read again from splitBoundaries() with the same arguments,
        // so the test holds for a cut at 5 as well as at 7.
        const bool secondPiece = write.offset >= splitBoundaries(12, recognised, 2).at(0);
        // The pause is added once and shifts all of the second piece. Offset 7 lies in that piece
        // with either cut and is due at 70 us plus PiecePause.
        QCOMPARE(write.at, 10us * write.offset + (secondPiece ? PiecePause : 0us));
        next += write.length;
        QVERIFY(next == 12 || !recognised.contains(next));
    }
    // Twelve bytes with one joined pair, which goes from 5 bytes held straight to 7, give 11
    // writes.
    QCOMPARE(writes.size(), 11);
}

void TestSafeSplit::characterTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<qint64>("nanoseconds");
    // A character is a start bit, the data bits, a parity bit unless the parity is N, and the stop
    // bits. 8E1 has 11 bits, and 11 seconds over 19200 is 572916.67 ns, cut down to whole
    // nanoseconds.
    QTest::newRow("19200 8E1") << 19200 << 8 << 'E' << 1 << qint64(572916);
    QTest::newRow("1200 7N1") << 1200 << 7 << 'N' << 1 << qint64(7500000);
    QTest::newRow("38400 8O2") << 38400 << 8 << 'O' << 2 << qint64(312500);
}

void TestSafeSplit::characterTime()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(char, parity);
    QFETCH(int, stopBits);
    QFETCH(qint64, nanoseconds);
    const LineFormat line{baud, dataBits, parity, stopBits};
    QCOMPARE(line.characterTime().count(), nanoseconds);
}

QTEST_APPLESS_MAIN(TestSafeSplit)
#include "tst_safe_split.moc"
