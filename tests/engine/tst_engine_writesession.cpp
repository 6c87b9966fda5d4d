// The write session: the device asks for stored files by their header and
// takes them one 512-byte slot per answer byte.
#include "EngineFixture.h"

#include "engine/DataStore.h"

#include <QtTest>

#include <cerrno>
#include <cstdio>
#ifdef _WIN32
#include <qt_windows.h>
#else
#include <dlfcn.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

// Reads of the data files that fail with EIO, as a failing disk does, by
// standing in front of the C library's pread(): POSIX only.
int g_failingReads = 0;

// Windows lets nobody else write the file a write session holds.
#ifdef _WIN32
constexpr bool HeldFileTakesWrites = false;
#else
constexpr bool HeldFileTakesWrites = true;
#endif

} // namespace

#ifndef _WIN32
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    using Real = ssize_t (*)(int, void*, size_t, off_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pread"));
    if (g_failingReads > 0) {
        --g_failingReads;
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}
#endif

namespace {

// Bytes 1, 2, 4 and 5 give the name and byte 3 the extension, so 12 37 01 AB 0C reads 1237AB0C.01;
// byte 0 is no part of it. The last two bytes, 55 66, differ from the 17 94 of the reply, and the
// tests expect the header to be served all the same.
const QByteArray RecordHeader = hex("02 12 37 01 AB 0C 55 66"); // 1237AB0C.01
// Byte 7 of the reply is worked out from the name bytes: 12^37^01^AB^0C = 83, and 83^17 = 94. The
// leading 02 is echoed but left out of the sum.
const QByteArray RecordReply = hex("02 12 37 01 AB 0C 17 94");
const QString RecordFile = "1237AB0C.01";
const QByteArray PlainHeader = fileHeader(hex("11 12 02 33 44"), 0x05); // 11123344.02
const QString PlainFile = "11123344.02";

// Distinct bytes at every offset, so a chunk read from the wrong place shows.
QByteArray content(int size)
{
    QByteArray bytes(size, '\0');
    // i * 7 alone repeats every 256 bytes, which would make all full slots equal. The i / 256 term
    // shifts each block, so offsets 0, 512 and 1024 hold 0, 2 and 4 and a slot sent twice or out
    // of order fails the comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// A record-file chunk of the given length with PLU bytes 4 to 6, byte 3 zero.
QByteArray recordSlot(int length, const QByteArray& plu)
{
    // Built with at least seven bytes and cut at the end, so that a six-byte chunk can be asked
    // for: it then holds only the first two PLU bytes. The PLU must be three bytes long, or the
    // replacement would change the length of the slot.
    QByteArray bytes = content(qMax(length, 7));
    bytes[3] = 0;
    bytes.replace(4, 3, plu);
    return bytes.left(length);
}

// Brings a write session to the state in which the next file header is
// handled: state 1 for the first file, state 3 after a file already sent.
// Returns the bytes that carry the header in that state.
QByteArray reachHeaderState(EngineFixture& f, bool later, const QByteArray& header)
{
    // The later path sends a ten-byte file first. It has no full slot, so the single answer byte
    // takes its only chunk and leaves the engine in state 3. The host's records are then dropped,
    // so callers see only what their own header causes.
    f.wakeUp();
    if (!later)
        return header;
    f.putFile("EEEEEEEE.EE", content(10));
    f.send(fileHeader(hex("EE EE EE EE EE")));
    f.send(hex("06"));
    // QCOMPARE and QVERIFY leave a function with a plain return, which does not compile in one
    // that returns a value; hence the abort here.
    if (f.engine.sessionState() != 3)
        qFatal("the first file did not end in state 3");
    f.host.forget();
    // In state 3 the device still owes an answer to the last chunk, so that byte leads the header
    // and the message is nine bytes long.
    return QByteArray(1, 0x06) + header;
}

// A whole earlier session of two files of eight chunks, one in each of the
// states that send chunks (2 and 4), so that their chunk counts stand at 7.
void leaveChunkCounts(EngineFixture& f)
{
    f.putFile("EEEEEEEE.EE", content(7 * 512 + 10));
    f.wakeUp();
    f.send(fileHeader(hex("EE EE EE EE EE")));
    for (int chunk = 0; chunk < 8; ++chunk)
        f.send(hex("06"));
    f.send(QByteArray(1, 0x06) + fileHeader(hex("EE EE EE EE EE")));
    for (int chunk = 0; chunk < 8; ++chunk)
        f.send(hex("06"));
    f.send(hex("06 04"));
    if (f.engine.sessionState() != 0)
        qFatal("the earlier session did not end");
    f.host.forget();
}

// Answer bytes until the file's last chunk has gone out; the chunks as written.
QByteArrayList takeFile(EngineFixture& f)
{
    // Call this in state 2 or 4, after the header was answered; in any other state it returns an
    // empty list. Every round forgets what the host recorded, so a caller must check or copy
    // earlier output first. An empty entry stands for a last slot of no bytes.
    QByteArrayList chunks;
    // The bound ends the loop if the engine never leaves its sending state; the caller's
    // comparison of chunks or state then fails instead of the test hanging.
    for (int guard = 0; guard < 10000 && (f.engine.sessionState() == 2 || f.engine.sessionState() == 4); ++guard) {
        f.host.forget();
        f.send(hex("06"));
        chunks << (f.host.writes.isEmpty() ? QByteArray() : f.host.writes.last().bytes);
    }
    return chunks;
}

} // namespace

class WriteSessionTest : public QObject {
    Q_OBJECT

private slots:
    void typicalExchange();
    void headerReply_data();
    void headerReply();
    void missingFile_data();
    void missingFile();
    void fileSizes_data();
    void fileSizes();
    void recordLines_data();
    void recordLines();
    void endAfterLastChunk_data();
    void endAfterLastChunk();
    void nineBytesSplitAfterTwoEnd();
    void newWakeUpAfterEnd_data();
    void newWakeUpAfterEnd();
    void chunkNotSent_data();
    void chunkNotSent();
    void fileShrinksWhileSent_data();
    void fileShrinksWhileSent();
    void fileChangedByNameWhileSent_data();
    void fileChangedByNameWhileSent();
};

void WriteSessionTest::typicalExchange()
{
    EngineFixture f(true);
    const QByteArray first = content(1300);
    const QByteArray second = content(300);
    f.putFile(RecordFile, first);
    f.putFile(PlainFile, second);
    f.host.addLogLine(LogId::Status, "> Gotowość do zapisu...", true);
    f.host.position = 5;

    f.send(wakeUp());
    QCOMPARE(f.host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(f.host.statusClears, 1);
    QCOMPARE(f.host.positionsSet, QList<int>{0});
    QCOMPARE(f.host.visibilitySet, QList<bool>{true});
    QCOMPARE(f.engine.sessionState(), 1);
    f.host.forget();

    f.send(RecordHeader);
    QCOMPARE(f.host.calls(), (QStringList{"writeByte 02", "writeByte 12", "writeByte 37", "writeByte 01",
                                          "writeByte AB", "writeByte 0C", "writeByte 17", "writeByte 94"}));
    QCOMPARE(f.host.lines(LogId::Status), QStringList{"Odczyt z pliku 1237AB0C.01"});
    QCOMPARE(f.host.selections(LogId::Status), QList<bool>{true});
    QCOMPARE(f.engine.sessionState(), 2);
    f.host.forget();

    const QByteArrayList chunks = takeFile(f);
    QCOMPARE(chunks, (QByteArrayList{first.mid(0, 512), first.mid(512, 512), first.mid(1024)}));
    QCOMPARE(f.engine.sessionState(), 3);
    QVERIFY(f.host.timerCalls.isEmpty());

    // The answer to the last chunk and the next header come as nine bytes.
    f.host.forget();
    f.send(hex("06") + PlainHeader);
    QCOMPARE(f.host.line, hex("05 11 12 02 33 44 17 61"));
    QCOMPARE(f.host.writes.size(), 8);
    QCOMPARE(f.engine.sessionState(), 4);
    QCOMPARE(takeFile(f), QByteArrayList{second});
    // The plain file's chunk shows no record line.
    QVERIFY(f.host.recordAdded.isEmpty());
    QCOMPARE(f.engine.sessionState(), 3);

    f.host.forget();
    f.send(hex("06 04"));
    QCOMPARE(f.host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(f.host.lines(LogId::Status),
             (QStringList{"Odczyt z pliku 1237AB0C.01", "Odczyt z pliku 11123344.02",
                          "> ZAKOŃCZENIE SESJI ZAPISU"}));
    QCOMPARE(f.host.positionsSet, QList<int>{0});
    QCOMPARE(f.host.visibilitySet, QList<bool>{false});
    QCOMPARE(f.engine.sessionState(), 0);
    QCOMPARE(f.engine.accumulatedLength(), 0);
    // Serving files never changes them.
    QCOMPARE(f.fileBytes(RecordFile), first);
    QCOMPARE(f.fileBytes(PlainFile), second);
}

void WriteSessionTest::headerReply_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("recordFile");
    for (bool later : {false, true}) {
        const char* state = later ? "state 3" : "state 1";
        QTest::addRow("%s, 02 12 37 01 AB 0C", state)
            << later << RecordHeader << RecordFile << RecordReply << true;
        // Five equal name bytes XOR to the byte itself, so the check byte is 00^17 = 17 here and
        // FF^17 = E8 in the next row.
        QTest::addRow("%s, all zero", state)
            << later << hex("00 00 00 00 00 00 00 00") << "00000000.00" << hex("00 00 00 00 00 00 17 17") << false;
        QTest::addRow("%s, all FF", state)
            << later << hex("FF FF FF FF FF FF FF FF") << "FFFFFFFF.FF" << hex("FF FF FF FF FF FF 17 E8") << false;
    }
}

// The reply echoes the header's first six bytes one by one, then ETB and the
// XOR of name bytes and ETB; in state 3 the leading answer byte is not echoed.
void WriteSessionTest::headerReply()
{
    QFETCH(bool, later);
    QFETCH(QByteArray, header);
    QFETCH(QString, name);
    QFETCH(QByteArray, reply);
    QFETCH(bool, recordFile);
    EngineFixture f(true);
    f.putFile(name, content(700));
    leaveChunkCounts(f);
    const QByteArray message = reachHeaderState(f, later, header);

    f.send(message);
    QCOMPARE(f.host.line, reply);
    QCOMPARE(f.host.writes.size(), 8);
    for (const PortWrite& w : f.host.writes)
        QCOMPARE(w.kind, PortWrite::Byte);
    QCOMPARE(f.host.addedLines(LogId::Status), QStringList{"Odczyt z pliku " + name});
    QCOMPARE(QString::fromStdString(f.engine.sendFileName()), name);
    QCOMPARE(f.engine.sessionState(), later ? 4 : 2);
    QCOMPARE(f.engine.accumulatedLength(), 0);
    // Whatever the earlier files left, the file starts at its first slot, and
    // its kind decides whether its chunks show in the record log.
    f.host.forget();
    f.send(hex("06"));
    QCOMPARE(f.host.line, content(700).left(512));
    QCOMPARE(f.host.addedLines(LogId::Record), recordFile ? QStringList{"REC#1> "} : QStringList{});
    f.host.forget();
    f.send(hex("06"));
    QCOMPARE(f.host.line, content(700).mid(512));
    QCOMPARE(f.engine.sessionState(), 3);
}

void WriteSessionTest::missingFile_data()
{
    QTest::addColumn<bool>("later");
    QTest::newRow("state 1") << false;
    QTest::newRow("state 3") << true;
}

void WriteSessionTest::missingFile()
{
    QFETCH(bool, later);
    EngineFixture f(true);
    f.putFile(PlainFile, content(20));
    f.send(reachHeaderState(f, later, RecordHeader));
    QCOMPARE(f.host.calls(), QStringList{"writeByte 04"});
    QCOMPARE(f.host.addedLines(LogId::Status), QStringList{"File 1237AB0C.01 not present"});
    QCOMPARE(f.host.addedSelections(LogId::Status), QList<bool>{true});
    QCOMPARE(f.engine.sessionState(), 1);
    QCOMPARE(f.engine.accumulatedLength(), 0);

    // The next header is expected in its eight-byte form.
    f.host.forget();
    f.send(PlainHeader);
    QCOMPARE(f.host.writes.size(), 8);
    QCOMPARE(f.engine.sessionState(), 2);
}

void WriteSessionTest::fileSizes_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("chunkSizes");
    for (bool later : {false, true}) {
        const char* state = later ? "state 4" : "state 2";
        QTest::addRow("%s, 1300", state) << later << 1300 << QList<int>{512, 512, 276};
        // The number of chunks is size / 512 + 1. An exact multiple of 512 therefore ends with an
        // empty chunk: 1024 bytes take three answer bytes, and the third sends nothing.
        QTest::addRow("%s, 1024", state) << later << 1024 << QList<int>{512, 512, 0};
        QTest::addRow("%s, 512", state) << later << 512 << QList<int>{512, 0};
        QTest::addRow("%s, 300", state) << later << 300 << QList<int>{300};
        QTest::addRow("%s, 1", state) << later << 1 << QList<int>{1};
        QTest::addRow("%s, 0", state) << later << 0 << QList<int>{0};
    }
}

// Each answer byte brings the next slot as one string; a last slot of no
// bytes puts nothing on the line and still ends the file.
void WriteSessionTest::fileSizes()
{
    QFETCH(bool, later);
    QFETCH(int, size);
    QFETCH(QList<int>, chunkSizes);
    EngineFixture f(true);
    const QByteArray data = content(size);
    f.putFile(RecordFile, data);
    f.send(reachHeaderState(f, later, RecordHeader));
    const int working = later ? 4 : 2;

    int offset = 0;
    for (int i = 0; i < chunkSizes.size(); ++i) {
        const bool last = i + 1 == chunkSizes.size();
        f.host.forget();
        f.send(i % 2 ? hex("15") : hex("06")); // the answer byte's value does not matter
        if (chunkSizes[i] == 0) {
            QVERIFY(f.host.writes.isEmpty());
        } else {
            QCOMPARE(f.host.writes.size(), 1);
            QCOMPARE(f.host.writes[0].kind, PortWrite::String);
            QCOMPARE(f.host.writes[0].bytes, data.mid(offset, chunkSizes[i]));
        }
        offset += chunkSizes[i];
        QCOMPARE(f.host.positionsSet.size(), 1);
        QCOMPARE(f.engine.sessionState(), last ? 3 : working);
        QCOMPARE(f.engine.chunkIndex(), qMin(i + 1, size / 512));
    }
    QCOMPARE(offset, size);
}

void WriteSessionTest::recordLines_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("lines");
    const QByteArray plu = hex("00 12 0A");
    QByteArray byte3Set = recordSlot(512, plu);
    byte3Set[3] = 1;
    for (bool later : {false, true}) {
        const char* state = later ? "state 4" : "state 2";
        // The number in the line is the slot index plus one, and the PLU is bytes 4 to 6 in hex.
        // This file is exactly one slot long, so an empty last chunk follows, which must add no
        // line.
        QTest::addRow("%s, slot 0 with PLU", state)
            << later << RecordHeader << recordSlot(512, plu) << QStringList{"REC#1>  PLU#00120A"};
        // With byte 3 set the slot still gets its line, but without a PLU.
        QTest::addRow("%s, byte 3 not zero", state) << later << RecordHeader << byte3Set << QStringList{"REC#1> "};
        // Bytes 4 to 6 exist only from a length of seven on, so a tail of six bytes is sent but
        // not logged, while the seven-byte tail in the next row is.
        QTest::addRow("%s, last chunk of 6 bytes", state)
            << later << RecordHeader << recordSlot(512, plu) + recordSlot(6, plu)
            << QStringList{"REC#1>  PLU#00120A"};
        QTest::addRow("%s, last chunk of 7 bytes", state)
            << later << RecordHeader << recordSlot(512, plu) + recordSlot(7, hex("AB CD EF"))
            << QStringList{"REC#1>  PLU#00120A", "REC#2>  PLU#ABCDEF"};
        QTest::addRow("%s, two full slots and a tail", state)
            << later << RecordHeader << recordSlot(512, hex("00 00 01")) + recordSlot(512, hex("00 00 02")) + recordSlot(20, plu)
            << QStringList{"REC#1>  PLU#000001", "REC#2>  PLU#000002", "REC#3>  PLU#00120A"};
        // Only the second name byte differs, 36 instead of 37, and that is enough to keep the
        // record log empty for the same data.
        QTest::addRow("%s, not a record file", state)
            << later << fileHeader(hex("12 36 01 AB 0C")) << recordSlot(512, plu) + recordSlot(20, plu) << QStringList{};
    }
}

void WriteSessionTest::recordLines()
{
    QFETCH(bool, later);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, lines);
    EngineFixture f(true);
    f.putFile(RecordFile, data);
    f.putFile("1236AB0C.01", data);
    f.send(reachHeaderState(f, later, header));
    f.host.forget();
    QByteArray sent;
    while (f.engine.sessionState() != 3) {
        f.send(hex("06"));
        // Stops the test if the engine falls into a state outside the transfer; without it the
        // loop could go on for ever waiting for state 3.
        QVERIFY(f.engine.sessionState() == 3 || f.engine.sessionState() == (later ? 4 : 2));
    }
    for (const PortWrite& w : f.host.writes)
        sent += w.bytes;
    QCOMPARE(sent, data);
    QCOMPARE(f.host.addedLines(LogId::Record), lines);
    QCOMPARE(f.host.addedSelections(LogId::Record), QList<bool>(lines.size(), true));
}

void WriteSessionTest::endAfterLastChunk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("pieces");
    QTest::newRow("06 04") << hex("06 04") << QList<int>{2};
    QTest::newRow("00 00") << hex("00 00") << QList<int>{2};
    QTest::newRow("FF FF") << hex("FF FF") << QList<int>{2};
    // The bytes come one at a time here, and still exactly one ACK is expected for the pair.
    QTest::newRow("1+1") << hex("06 04") << QList<int>{1, 1};
}

// Any two bytes held after a file's last chunk end the exchange with ACK.
void WriteSessionTest::endAfterLastChunk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, pieces);
    EngineFixture f(true);
    f.putFile(RecordFile, content(100));
    f.wakeUp();
    f.send(RecordHeader);
    f.send(hex("06"));
    QCOMPARE(f.engine.sessionState(), 3);
    f.host.forget();

    f.sendPieces(bytes, pieces);
    QCOMPARE(f.host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(f.host.addedLines(LogId::Status), QStringList{"> ZAKOŃCZENIE SESJI ZAPISU"});
    QCOMPARE(f.host.addedSelections(LogId::Status), QList<bool>{true});
    QCOMPARE(f.host.positionsSet, QList<int>{0});
    QCOMPARE(f.host.visibilitySet, QList<bool>{false});
    QCOMPARE(f.engine.sessionState(), 0);
    QCOMPARE(f.engine.accumulatedLength(), 0);
}

// A nine-byte header whose first two bytes arrive alone is taken as the end.
void WriteSessionTest::nineBytesSplitAfterTwoEnd()
{
    EngineFixture f(true);
    f.putFile(RecordFile, content(100));
    const QByteArray message = reachHeaderState(f, true, RecordHeader);
    // The two bytes are the answer byte 06 and the header's first byte 02. Their values are not
    // looked at, so 02 counts as well as 04 would.
    f.send(message.left(2));
    QCOMPARE(f.host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(f.engine.sessionState(), 0);
    f.deliver(message.mid(2));
    // The other seven header bytes arrive in state 0. They get no reply, so the ACK stays the only
    // write, and they are held in the buffer.
    QCOMPARE(f.host.writes.size(), 1);
    QCOMPARE(f.engine.accumulatedLength(), 7);
}

void WriteSessionTest::newWakeUpAfterEnd_data()
{
    QTest::addColumn<bool>("afterFile");
    QTest::newRow("EOT in state 1") << false;
    QTest::newRow("two bytes in state 3") << true;
}

void WriteSessionTest::newWakeUpAfterEnd()
{
    QFETCH(bool, afterFile);
    EngineFixture f(true);
    f.putFile(RecordFile, recordSlot(100, hex("00 00 01")));
    f.wakeUp();
    if (afterFile) {
        f.send(RecordHeader);
        f.send(hex("06"));
        f.send(hex("06 04"));
    } else {
        f.send(hex("04"));
    }
    QCOMPARE(f.engine.sessionState(), 0);
    const QStringList recordLog = f.host.lines(LogId::Record);
    f.host.forget();

    f.send(wakeUp());
    QCOMPARE(f.host.calls(), QStringList{"writeByte 06"});
    QCOMPARE(f.host.statusClears, 1);
    QCOMPARE(f.host.lines(LogId::Record), recordLog);
    QCOMPARE(f.host.visibilitySet, QList<bool>{true});
    QCOMPARE(f.engine.sessionState(), 1);
    f.host.forget();
    f.send(RecordHeader);
    QCOMPARE(f.host.line, RecordReply);
}

void WriteSessionTest::chunkNotSent_data()
{
    QTest::addColumn<bool>("later");
    QTest::addColumn<int>("chunksBefore");
    QTest::addColumn<bool>("portFails");
#ifdef _WIN32
    const bool ways[] = {true};
#else
    const bool ways[] = {false, true};
#endif
    for (bool portFails : ways) {
        const char* how = portFails ? "port write fails" : "data file cannot be read";
        for (bool later : {false, true}) {
            const char* state = later ? "state 4" : "state 2";
            QTest::addRow("%s, %s, first chunk", how, state) << later << 0 << portFails;
            QTest::addRow("%s, %s, second chunk", how, state) << later << 1 << portFails;
            QTest::addRow("%s, %s, last chunk", how, state) << later << 2 << portFails;
        }
    }
}

// A chunk that cannot be read or cannot be written leaves the step with an
// error before anything has gone out; the chunk index, the record log, the
// bar and the state stay, so the next answer byte gets the same chunk and the
// device still receives the file whole.
void WriteSessionTest::chunkNotSent()
{
    QFETCH(bool, later);
    QFETCH(int, chunksBefore);
    QFETCH(bool, portFails);
    EngineFixture f(true);
    const QByteArray data = recordSlot(512, hex("00 00 01")) + recordSlot(512, hex("00 00 02")) + recordSlot(100, hex("00 00 03"));
    f.putFile(RecordFile, data);
    f.send(reachHeaderState(f, later, RecordHeader));
    for (int i = 0; i < chunksBefore; ++i)
        f.send(hex("06"));
    const int state = f.engine.sessionState();
    QCOMPARE(state, later ? 4 : 2);
    const auto index = [&] { return f.engine.chunkIndex(); };
    QCOMPARE(index(), chunksBefore);
    if (portFails)
        f.host.failingWrites = 1;
    else
        g_failingReads = 1;
    f.host.forget();

    if (portFails)
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.send(hex("06")));
    else
        QVERIFY_THROWS_EXCEPTION(DataFileError, f.send(hex("06")));
    QVERIFY(f.host.writes.isEmpty());
    QVERIFY(f.host.recordAdded.isEmpty());
    QVERIFY(f.host.positionsSet.isEmpty());
    QCOMPARE(f.engine.accumulatedLength(), 0);
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(index(), chunksBefore);

    f.send(hex("06"));
    const QByteArray again = f.host.line;
    QCOMPARE(again, data.mid(chunksBefore * 512, 512));
    QCOMPARE(f.host.addedLines(LogId::Record), QStringList{QString("REC#%1>  PLU#00000%1").arg(chunksBefore + 1)});
    QCOMPARE(again + takeFile(f).join(), data.mid(chunksBefore * 512));
    QCOMPARE(f.engine.sessionState(), 3);
}

void WriteSessionTest::fileShrinksWhileSent_data()
{
    QTest::addColumn<int>("shrunkTo");
    QTest::addColumn<int>("noticedAt");
    // The change shows at the first chunk that reaches past the new end. Chunk 1 covers offsets
    // 512 to 1023, so a file cut to 600 bytes gives it 88 real bytes and 424 zeros.
    QTest::newRow("to 600 bytes") << 600 << 1;
    QTest::newRow("to 0 bytes") << 0 << 0;
    QTest::newRow("to 1100 bytes") << 1100 << 2;
    // Chunk 0 is still complete, so nothing is reported until chunk 1, which finds no bytes at all
    // and goes out as zeros.
    QTest::newRow("to 512 bytes") << 512 << 1;
}

// The chunk keeps the count fixed at the header, padded with zero bytes, and
// the change is reported once per file.
void WriteSessionTest::fileShrinksWhileSent()
{
    QFETCH(int, shrunkTo);
    QFETCH(int, noticedAt);
    if (!HeldFileTakesWrites)
        QSKIP("The held file refuses other writers here (fileChangedByNameWhileSent)");
    const QString notice = "Plik 1237AB0C.01 zmienił się podczas wysyłania";
    EngineFixture f(true);
    const QByteArray data = content(1300);
    f.putFile(RecordFile, data);
    f.wakeUp();

    for (bool later : {false, true}) {
        f.send(later ? hex("06") + RecordHeader : RecordHeader);
        QVERIFY(QFile::resize(f.path(RecordFile), shrunkTo));
        QByteArray padded = data.left(shrunkTo);
        padded += QByteArray(data.size() - shrunkTo, '\0');
        for (int i = 0; i < 3; ++i) {
            f.host.forget();
            f.send(hex("06"));
            QCOMPARE(f.host.calls().size(), 1);
            QCOMPARE(f.host.line, padded.mid(i * 512, 512));
            QCOMPARE(f.host.addedLines(LogId::Status), i == noticedAt ? QStringList{notice} : QStringList{});
        }
        QCOMPARE(f.engine.sessionState(), 3);
        f.putFile(RecordFile, data);
    }
}

namespace {

enum class Change { None, RenamedOver, Removed, Truncated };

// Renames from over to in one step, as a restore does.
bool renameOver(const QString& from, const QString& to)
{
#ifdef _WIN32
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING);
#else
    return std::rename(qPrintable(from), qPrintable(to)) == 0;
#endif
}

} // namespace

Q_DECLARE_METATYPE(Change)

void WriteSessionTest::fileChangedByNameWhileSent_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("before"); // the chunk before which the file changes
    QTest::newRow("unchanged") << Change::None << 0;
    QTest::newRow("new version renamed over, before chunk 1") << Change::RenamedOver << 1;
    QTest::newRow("new version renamed over, before the last chunk") << Change::RenamedOver << 2;
    QTest::newRow("removed, before chunk 0") << Change::Removed << 0;
    QTest::newRow("removed, before the last chunk") << Change::Removed << 2;
    QTest::newRow("truncated in place, before chunk 1") << Change::Truncated << 1;
}

// The file is held from its header to its last chunk: a new version renamed
// over its name (a restore, a read session on another port) or its removal
// changes nothing of what the device gets, one version whole. Only a change
// of the very file held shows: shrunk, it is padded and told apart.
void WriteSessionTest::fileChangedByNameWhileSent()
{
    QFETCH(Change, change);
    QFETCH(int, before);
    EngineFixture f(true);
    TransferEngine engine(f.host, f.store);
    engine.setWriteMode(true);
    const QByteArray data = content(1300);
    QByteArray newer = content(1500);
    newer.fill('n', 600);
    f.putFile(RecordFile, data);
    f.sendTo(engine, wakeUp());
    f.sendTo(engine, RecordHeader);
    QCOMPARE(f.host.line.right(RecordReply.size()), RecordReply);

    QByteArray received;
    for (int chunk = 0; chunk < 3; ++chunk) {
        if (chunk == before) {
            const QString path = f.path(RecordFile);
            switch (change) {
            case Change::None:
                break;
            case Change::RenamedOver:
                f.putFile(RecordFile + ".new", newer);
                // Where the system keeps the name of a file held open (wine,
                // Windows without POSIX rename semantics) the rename is refused.
                QVERIFY(renameOver(path + ".new", path) || !HeldFileTakesWrites);
                break;
            case Change::Removed:
                QVERIFY(QFile::remove(path));
                break;
            case Change::Truncated:
                QCOMPARE(QFile::resize(path, 600), HeldFileTakesWrites);
                break;
            }
        }
        f.host.forget();
        f.sendTo(engine, hex("06"));
        received += f.host.line;
    }
    QCOMPARE(engine.sessionState(), 3);
    const QString notice = "Plik 1237AB0C.01 zmienił się podczas wysyłania";
    if (change == Change::Truncated && HeldFileTakesWrites) {
        QCOMPARE(received, data.left(600) + QByteArray(700, '\0'));
        QCOMPARE(f.host.sentShort, QStringList{"1237AB0C.01 1300"});
        QCOMPARE(f.host.sent, QStringList());
        QCOMPARE(f.host.lines(LogId::Status).count(notice), 1);
    } else {
        QCOMPARE(received, data);
        QCOMPARE(f.host.sent, QStringList{"1237AB0C.01 1300"});
        QCOMPARE(f.host.sentShort, QStringList());
        QCOMPARE(f.host.lines(LogId::Status).count(notice), 0);
    }
}

// Runs under a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(WriteSessionTest)
#include "tst_engine_writesession.moc"
