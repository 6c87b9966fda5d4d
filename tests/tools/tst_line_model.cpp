#include "tools/norvane-device/LineFormat.h"
#include "tools/norvane-device/LineModel.h"
#include "tools/norvane-device/ReceivePacing.h"

#include <QTest>

using namespace norvane::device;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(LineKind)
Q_DECLARE_METATYPE(LineFormat)
Q_DECLARE_METATYPE(LinePiece)
Q_DECLARE_METATYPE(PauseRange)

namespace norvane::device {

char *toString(const LinePiece &piece)
{
    return QTest::toString(QStringLiteral("{%1, %2, %3 ns}").arg(piece.offset).arg(piece.length).arg(piece.at.count()));
}

} // namespace norvane::device

namespace {

const LineFormat Fast{38400, 8, 'E', 1};
// The character times of Fast (11 bits) and of 1200 7N1 (9 bits).
constexpr qint64 FastNs = 286458;
constexpr qint64 SlowNs = 7500000;

LineModel model(LineKind kind, quint32 seed = 1, std::chrono::milliseconds latency = 16ms,
                LineFormat line = Fast)
{
    LineModelOptions options;
    options.kind = kind;
    options.latency = latency;
    options.seed = seed;
    return LineModel(options, line);
}

LineModel pausesModel(PauseRange range, quint32 seed, LineFormat line)
{
    LineModelOptions options;
    options.kind = LineKind::Pauses;
    options.seed = seed;
    options.pauses = range;
    return LineModel(options, line);
}

// Message sizes the protocol sends, and the sizes around a USB packet.
const QList<int> Sizes{1, 2, 6, 8, 9, 61, 62, 63, 124, 300, 512, 513};

} // namespace

// How each line model cuts a message into timed pieces.
class TestLineModel : public QObject {
    Q_OBJECT
private slots:
    void piecesHoldTheirInvariants_data();
    void piecesHoldTheirInvariants();
    void fixedPlans_data();
    void fixedPlans();
    void pausesKeepTheirRange_data();
    void pausesKeepTheirRange();
    void sameSeedSameCuts_data();
    void sameSeedSameCuts();
    void anyCutHitsTheCountsThePcActsOn_data();
    void anyCutHitsTheCountsThePcActsOn();
    void receivedBytesArePaced_data();
    void receivedBytesArePaced();
    void characterTime_data();
    void characterTime();
};

void TestLineModel::piecesHoldTheirInvariants_data()
{
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<LineFormat>("line");
    QTest::addColumn<qint64>("characterNs"); // 1 second times the bits a character, over the baud rate
    const LineFormat slow{1200, 7, 'N', 1};
    const struct {
        const char *name;
        LineKind kind;
    } kinds[] = {{"whole", LineKind::Whole}, {"usb", LineKind::Usb}, {"uart", LineKind::Uart}, {"anycut", LineKind::AnyCut}};
    for (const auto &kind : kinds) {
        for (quint32 seed : {1u, 2u, 77u}) {
            QTest::addRow("%s, seed %u", kind.name, seed) << kind.kind << seed << 16 << Fast << FastNs;
            QTest::addRow("%s, seed %u, 1200 baud", kind.name, seed) << kind.kind << seed << 16 << slow << SlowNs;
        }
    }
    QTest::newRow("usb, latency 1") << LineKind::Usb << 1u << 1 << Fast << FastNs;
    QTest::newRow("usb, latency 1 at 1200 baud") << LineKind::Usb << 1u << 1 << slow << SlowNs;
    QTest::newRow("usb, latency 255") << LineKind::Usb << 1u << 255 << Fast << FastNs;
}

void TestLineModel::piecesHoldTheirInvariants()
{
    QFETCH(LineKind, kind);
    QFETCH(quint32, seed);
    QFETCH(int, latencyMs);
    QFETCH(LineFormat, line);
    QFETCH(qint64, characterNs);
    const std::chrono::milliseconds latency(latencyMs);
    LineModel lineModel = model(kind, seed, latency, line);
    const std::chrono::nanoseconds c(characterNs);
    const bool paced = kind != LineKind::Whole;
    // One model cuts message after message, as in a session.
    for (int size : Sizes) {
        const LinePlan plan = lineModel.cut(size);
        const QString message = QStringLiteral("%1 bytes").arg(size);
        QVERIFY2(!plan.pieces.isEmpty(), qPrintable(message));
        // n bytes take n character times from the message's start.
        QCOMPARE(plan.lastByte, paced ? c * size : 0ns);
        int next = 0;
        for (qsizetype i = 0; i < plan.pieces.size(); ++i) {
            const LinePiece &piece = plan.pieces[i];
            const QString where = message + QStringLiteral(", piece %1 at %2").arg(i).arg(piece.offset);
            QVERIFY2(piece.offset == next && piece.length >= 1, qPrintable(where));
            next += piece.length;
            if (!paced)
                continue;
            const std::chrono::nanoseconds firstIn = c * (piece.offset + 1);
            const std::chrono::nanoseconds lastIn = c * (piece.offset + piece.length);
            // Never handed over before its last byte came in, and the next
            // piece's first byte comes in only after this one was handed over.
            QVERIFY2(piece.at >= lastIn, qPrintable(where));
            if (i + 1 < plan.pieces.size())
                QVERIFY2(c * (next + 1) > piece.at, qPrintable(where));
            const bool last = i + 1 == plan.pieces.size();
            switch (kind) {
            case LineKind::Usb:
                QVERIFY2(piece.length <= UsbPacketPayload, qPrintable(where));
                QVERIFY2(piece.at - firstIn <= latency, qPrintable(where));
                // Only a full packet goes before the period runs out.
                if (piece.length < UsbPacketPayload)
                    QCOMPARE(piece.at, firstIn + latency);
                break;
            case LineKind::Uart:
                QVERIFY2(piece.length <= UartFifoDepth, qPrintable(where));
                if (!last)
                    QCOMPARE(piece.at, lastIn);
                else
                    QVERIFY2(piece.at == lastIn || piece.at == lastIn + UartCharacterTimeout * c, qPrintable(where));
                break;
            case LineKind::AnyCut:
                QVERIFY2(piece.length <= AnyCutLargest, qPrintable(where));
                // No pause longer than a real line leaves inside a message.
                QVERIFY2(piece.length <= UartFifoDepth || c * piece.length <= AnyCutLongestPause, qPrintable(where));
                QCOMPARE(piece.at, lastIn);
                break;
            case LineKind::Whole:
            case LineKind::Pauses: // pausesKeepTheirRange
                break;
            }
        }
        QCOMPARE(next, size);
        if (!paced)
            QCOMPARE(plan.pieces.size(), 1);
        const std::chrono::nanoseconds delay = plan.handOverDelay();
        QVERIFY2(delay >= 0ns, qPrintable(message));
        if (kind == LineKind::Usb)
            QVERIFY2(delay <= latency, qPrintable(message));
        if (kind == LineKind::Uart)
            QVERIFY2(delay == 0ns || delay == UartCharacterTimeout * c, qPrintable(message));
        if (kind == LineKind::AnyCut || kind == LineKind::Whole)
            QCOMPARE(delay, 0ns);
    }
}

void TestLineModel::fixedPlans_data()
{
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("latencyMs");
    QTest::addColumn<LineFormat>("line");
    QTest::addColumn<QList<int>>("sizes"); // messages cut one after the other
    QTest::addColumn<QList<QList<LinePiece>>>("plans");
    QTest::addColumn<QList<qint64>>("lastByteNs");
    QTest::addColumn<PauseRange>("pauses");   // with LineKind::Pauses
    QTest::addColumn<int>("pauseAfterByte");  // 0: none
    QTest::addColumn<int>("pauseAfterMs");
    QTest::addColumn<QList<qint64>>("pausesNs"); // the line's pauses inside each message
    using Plans = QList<QList<LinePiece>>;
    const PauseRange noPauses;
    const QList<qint64> none{0, 0};
    // 9600 8N1: a character each 1041666 ns. A 4 ms period started by the
    // first byte at 1.04 ms ends at 5.04 ms and holds bytes 1 to 4; the last
    // piece waits out its period after the message's last byte.
    const LineFormat line9600{9600, 8, 'N', 1};
    QTest::newRow("usb, latency periods")
        << LineKind::Usb << 1u << 4 << line9600 << QList<int>{10}
        << Plans{{{0, 4, 5041666ns}, {4, 4, 9208330ns}, {8, 2, 13374994ns}}} << QList<qint64>{10416660} << noPauses << 0 << 0 << none;
    // 38400 8N1 (260416 ns a character) with a long period: full packets go
    // when their 62nd byte is in.
    const LineFormat line38400{38400, 8, 'N', 1};
    QTest::newRow("usb, full packets")
        << LineKind::Usb << 1u << 100 << line38400 << QList<int>{130}
        << Plans{{{0, 62, 16145792ns}, {62, 62, 32291584ns}, {124, 6, 132552000ns}}} << QList<qint64>{33854080} << noPauses << 0 << 0 << none;
    // 9600 8E2: a character each 1250 us exactly.
    const LineFormat line9600e2{9600, 8, 'E', 2};
    QTest::newRow("usb, 9600 8E2")
        << LineKind::Usb << 1u << 4 << line9600e2 << QList<int>{10}
        << Plans{{{0, 4, 5250us}, {4, 4, 10250us}, {8, 2, 15250us}}} << QList<qint64>{12500000} << noPauses << 0 << 0 << none;
    // Trigger levels 8, 4 and 5, then one above the 3 bytes left, which come
    // four character times after the last; the next message draws on.
    QTest::newRow("uart, seed 1")
        << LineKind::Uart << 1u << 16 << line9600e2 << QList<int>{20, 9}
        << Plans{{{0, 8, 10000us}, {8, 4, 15000us}, {12, 5, 21250us}, {17, 3, 30000us}},
                 {{0, 4, 5000us}, {4, 5, 16250us}}}
        << QList<qint64>{25000000, 11250000} << noPauses << 0 << 0 << none;
    // At 1250 us a character no piece is longer than 14 bytes.
    QTest::newRow("anycut, seed 3")
        << LineKind::AnyCut << 3u << 16 << line9600e2 << QList<int>{20, 9}
        << Plans{{{0, 1, 1250us}, {1, 12, 16250us}, {13, 1, 17500us}, {14, 6, 25000us}},
                 {{0, 8, 10000us}, {8, 1, 11250us}}}
        << QList<qint64>{25000000, 11250000} << noPauses << 0 << 0 << none;
    QTest::newRow("whole") << LineKind::Whole << 1u << 16 << line9600e2 << QList<int>{20}
                           << Plans{{{0, 20, 0ns}}} << QList<qint64>{0} << noPauses << 0 << 0 << none;
    // Written at once: the first 6 bytes, 300 ms later the rest; a message of
    // 6 bytes has nothing after its byte 6.
    QTest::newRow("whole, pause after byte 6")
        << LineKind::Whole << 1u << 16 << line9600e2 << QList<int>{20, 6}
        << Plans{{{0, 6, 0ns}, {6, 14, 300ms}}, {{0, 6, 0ns}}} << QList<qint64>{300000000, 0} << noPauses << 6
        << 300 << QList<qint64>{300000000, 0};
    // The head as a 6-byte message (its last piece at the end of its latency
    // period), then 20 ms of quiet after byte 6 came in at 6.25 ms, then the
    // rest as a 4-byte message from 26.25 ms.
    QTest::newRow("usb, pause after byte 6")
        << LineKind::Usb << 1u << 4 << line9600 << QList<int>{10}
        << Plans{{{0, 4, 5041666ns}, {4, 2, 9208330ns}, {6, 4, 31291662ns}}} << QList<qint64>{30416660} << noPauses
        << 6 << 20 << QList<qint64>{20000000};
    // 1200 8E1, 9166666 ns a character: pauses of exactly 18 of them
    // (164999988 ns), pieces of at most 18 bytes; the first piece goes when
    // its last byte is in.
    const LineFormat line1200{1200, 8, 'E', 1};
    QTest::newRow("pauses 18c at 1200 8E1")
        << LineKind::Pauses << 1u << 16 << line1200 << QList<int>{20, 8}
        << Plans{{{0, 6, 54999996ns}, {6, 14, 219999984ns}}, {{0, 2, 18333332ns}, {2, 6, 183333320ns}}}
        << QList<qint64>{219999984, 183333320} << PauseRange{18, 18, true} << 0 << 0
        << QList<qint64>{36666664, 109999992};
    // 19200 8E1, 572916 ns a character: pauses of 150 to 190 ms hold up to
    // 261 to 331 bytes.
    const LineFormat line19200{19200, 8, 'E', 1};
    QTest::newRow("pauses 150-190 ms at 19200 8E1")
        << LineKind::Pauses << 2u << 16 << line19200 << QList<int>{512}
        << Plans{{{0, 280, 160416480ns}, {280, 21, 339934480ns}, {301, 109, 493274480ns}, {410, 102, 651975480ns}}}
        << QList<qint64>{651975480} << PauseRange{150, 190, false} << 0 << 0 << QList<qint64>{358642488};
}

// The same seed gives the same cuts with every standard library.
void TestLineModel::fixedPlans()
{
    QFETCH(LineKind, kind);
    QFETCH(quint32, seed);
    QFETCH(int, latencyMs);
    QFETCH(LineFormat, line);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<QList<LinePiece>>, plans);
    QFETCH(QList<qint64>, lastByteNs);
    QFETCH(PauseRange, pauses);
    QFETCH(int, pauseAfterByte);
    QFETCH(int, pauseAfterMs);
    QFETCH(QList<qint64>, pausesNs);
    LineModelOptions options;
    options.kind = kind;
    options.latency = std::chrono::milliseconds(latencyMs);
    options.seed = seed;
    options.pauses = pauses;
    options.pauseAfterByte = pauseAfterByte;
    options.pauseAfter = std::chrono::milliseconds(pauseAfterMs);
    LineModel lineModel(options, line);
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const LinePlan plan = lineModel.cut(sizes[i]);
        QCOMPARE(plan.pieces, plans[i]);
        QCOMPARE(plan.lastByte.count(), lastByteNs[i]);
        QCOMPARE(plan.pauses.count(), pausesNs[i]);
    }
}

void TestLineModel::pausesKeepTheirRange_data()
{
    QTest::addColumn<PauseRange>("range");
    QTest::addColumn<LineFormat>("line");
    QTest::addColumn<qint64>("shortestNs"); // the range as the PC sees it
    QTest::addColumn<qint64>("longestNs");
    const LineFormat e1200{1200, 8, 'E', 1};
    const LineFormat e2400{2400, 8, 'E', 1};
    QTest::newRow("18c at 1200 8E1") << PauseRange{18, 18, true} << e1200 << qint64(164999988) << qint64(164999988);
    QTest::newRow("17c-18c at 2400 8E1") << PauseRange{17, 18, true} << e2400 << qint64(77916661) << qint64(82499994);
    QTest::newRow("150-190 ms at 38400") << PauseRange{150, 190, false} << Fast << qint64(150000000) << qint64(190000000);
    // Shorter than one character: each piece is one byte, a character apart.
    QTest::newRow("2-4 ms at 1200 8E1") << PauseRange{2, 4, false} << e1200 << qint64(9166666) << qint64(9166666);
}

// Whatever the seed, the PC sees nothing for a pause from the range between
// two pieces, and never a piece the line could not have carried in its pause.
void TestLineModel::pausesKeepTheirRange()
{
    QFETCH(PauseRange, range);
    QFETCH(LineFormat, line);
    QFETCH(qint64, shortestNs);
    QFETCH(qint64, longestNs);
    const std::chrono::nanoseconds c = line.characterTime();
    for (quint32 seed : {1u, 2u, 99u}) {
        LineModel lineModel = pausesModel(range, seed, line);
        for (int size : Sizes) {
            const LinePlan plan = lineModel.cut(size);
            const QString message = QStringLiteral("seed %1, %2 bytes").arg(seed).arg(size);
            QVERIFY2(!plan.pieces.isEmpty(), qPrintable(message));
            QCOMPARE(plan.pieces.first().at, c * plan.pieces.first().length);
            int next = 0;
            for (qsizetype i = 0; i < plan.pieces.size(); ++i) {
                const LinePiece &piece = plan.pieces[i];
                const QString where = message + QStringLiteral(", piece %1").arg(i);
                QVERIFY2(piece.offset == next && piece.length >= 1, qPrintable(where));
                next += piece.length;
                if (i == 0)
                    continue;
                const qint64 pause = (piece.at - plan.pieces[i - 1].at).count();
                QVERIFY2(pause >= shortestNs && pause <= longestNs, qPrintable(where + QStringLiteral(": %1 ns").arg(pause)));
                QVERIFY2(piece.length == 1 || c * piece.length <= piece.at - plan.pieces[i - 1].at, qPrintable(where));
            }
            QCOMPARE(next, size);
            QCOMPARE(plan.lastByte, plan.pieces.last().at);
            QCOMPARE(plan.pauses, plan.lastByte - c * size);
            QCOMPARE(plan.handOverDelay(), 0ns);
        }
    }
}

void TestLineModel::sameSeedSameCuts_data()
{
    QTest::addColumn<LineKind>("kind");
    QTest::newRow("uart") << LineKind::Uart;
    QTest::newRow("anycut") << LineKind::AnyCut;
    QTest::newRow("pauses") << LineKind::Pauses;
}

void TestLineModel::sameSeedSameCuts()
{
    QFETCH(LineKind, kind);
    const auto session = [&](quint32 seed) {
        LineModel lineModel = kind == LineKind::Pauses ? pausesModel(PauseRange{1, 20, false}, seed, Fast)
                                                       : model(kind, seed);
        QList<QList<LinePiece>> plans;
        for (int size : Sizes)
            plans.append(lineModel.cut(size).pieces);
        return plans;
    };
    QCOMPARE(session(5), session(5));
    QVERIFY(session(5) != session(6));
}

void TestLineModel::anyCutHitsTheCountsThePcActsOn_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::newRow("1 byte of a header") << 8 << 1;
    QTest::newRow("ACK and 1 byte of a header") << 9 << 2;
    QTest::newRow("6 bytes of a frame") << 512 << 6;
    QTest::newRow("2 bytes of a six-byte message") << 6 << 2;
}

void TestLineModel::anyCutHitsTheCountsThePcActsOn()
{
    QFETCH(int, size);
    QFETCH(int, count);
    QList<quint32> seeds;
    for (quint32 seed = 1; seed <= 100; ++seed) {
        if (model(LineKind::AnyCut, seed).cut(size).pieces.first().length == count)
            seeds.append(seed);
    }
    QVERIFY2(!seeds.isEmpty(), "no seed from 1 to 100 cuts there");
}

void TestLineModel::receivedBytesArePaced_data()
{
    QTest::addColumn<qint64>("characterTimeNs");
    QTest::addColumn<QList<qint64>>("readAtUs");  // when each byte was read
    QTest::addColumn<QList<qint64>>("arrivalUs"); // when it counts as arrived
    const qint64 c9600 = 1145833; // ns a character at 9600 8E1 (11 bits)
    QList<qint64> chunkRead(512, 0);
    QList<qint64> chunkArrival;
    for (int i = 1; i <= 512; ++i)
        chunkArrival.append(c9600 * i / 1000);
    // 512 bytes the PC wrote at once come in one character time apart, the
    // last after 586666 us.
    QTest::newRow("a chunk written at once") << c9600 << chunkRead << chunkArrival;
    QTest::newRow("bytes slower than the line")
        << qint64(1000000) << QList<qint64>{0, 5000, 20000} << QList<qint64>{1000, 6000, 21000};
    QTest::newRow("a byte written while the line is busy")
        << qint64(1000000) << QList<qint64>{0, 0, 1500, 10000} << QList<qint64>{1000, 2000, 3000, 11000};
    QTest::newRow("not paced") << qint64(0) << QList<qint64>{0, 0, 7} << QList<qint64>{0, 0, 7};
}

void TestLineModel::receivedBytesArePaced()
{
    QFETCH(qint64, characterTimeNs);
    QFETCH(QList<qint64>, readAtUs);
    QFETCH(QList<qint64>, arrivalUs);
    ReceivePacing pacing{std::chrono::nanoseconds(characterTimeNs)};
    const ReceivePacing::Clock::time_point start = ReceivePacing::Clock::now();
    for (qsizetype i = 0; i < readAtUs.size(); ++i) {
        const auto arrival = pacing.arrive(start + std::chrono::microseconds(readAtUs[i]));
        QCOMPARE(std::chrono::duration_cast<std::chrono::microseconds>(arrival - start).count(), arrivalUs[i]);
    }
}

void TestLineModel::characterTime_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<char>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::newRow("19200 8E1") << 19200 << 8 << 'E' << 1 << qint64(572916);
    QTest::newRow("1200 7N1") << 1200 << 7 << 'N' << 1 << qint64(7500000);
    QTest::newRow("38400 8O2") << 38400 << 8 << 'O' << 2 << qint64(312500);
}

void TestLineModel::characterTime()
{
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(char, parity);
    QFETCH(int, stopBits);
    QFETCH(qint64, nanoseconds);
    const LineFormat line{baud, dataBits, parity, stopBits};
    QCOMPARE(line.characterTime().count(), nanoseconds);
}

QTEST_APPLESS_MAIN(TestLineModel)
#include "tst_line_model.moc"
