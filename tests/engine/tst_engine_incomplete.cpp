// A read session broken off in the middle of a file: the data file of that
// name stays as it was, the part received is kept apart, and the operator
// and the record hear of it.
#include "EngineFixture.h"
#include "RecordingStore.h"

#include "engine/DataStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>


using namespace norvane;
using namespace norvane::test;

namespace {

const QString Name = "AB37CDEF.01";
const QString Partial = Name + ".partial";
const QByteArray NameBytes = hex("AB 37 01 CD EF");
const QString IncompleteKept = "Niekompletny plik AB37CDEF.01 – zapisano jako AB37CDEF.01.partial";
const QString IncompleteEmpty = "Niekompletny plik AB37CDEF.01 – nic nie zapisano";

// Four frames of 100 bytes, the last with ETX.
QByteArrayList fourFrames()
{
    return {frame(100, 0x17), frame(100, 0x17), frame(100, 0x17), frame(100, 0x03)};
}

QByteArray slotted(const QByteArrayList& messages)
{
    QByteArray bytes;
    for (int i = 0; i < messages.size(); ++i) {
        if (i > 0)
            bytes += QByteArray(512 - messages[i - 1].size(), '\0');
        bytes += messages[i];
    }
    return bytes;
}

enum class Ending { Reset, LineLost, FileError };

class Session {
public:
    Session()
    {
        f.putFile(Name, oldContent);
        f.wakeUp();
    }
    EngineFixture f{false};
    RecordingStore store{f.store, f.host.line};
    TransferEngine engine{f.host, store};
    const QByteArray oldContent = QByteArray(777, 'o');

    void send(const QByteArray& bytes) { f.sendTo(engine, bytes); }
};

} // namespace

Q_DECLARE_METATYPE(Ending)

class IncompleteTest : public QObject {
    Q_OBJECT
private slots:
    void brokenFileKeepsOldOne_data();
    void brokenFileKeepsOldOne();
    void completeFileReplacesOldAndPartial();
    void earlierFilesOfTheSessionStayWhole();
};

void IncompleteTest::brokenFileKeepsOldOne_data()
{
    QTest::addColumn<int>("stored"); // frames stored before the break
    QTest::addColumn<Ending>("ending");
    for (int stored : {0, 1, 2, 3}) {
        QTest::addRow("after %d frames, Reset", stored) << stored << Ending::Reset;
        QTest::addRow("after %d frames, line lost", stored) << stored << Ending::LineLost;
        if (stored > 0)
            QTest::addRow("after %d frames, disk full", stored) << stored << Ending::FileError;
    }
}

void IncompleteTest::brokenFileKeepsOldOne()
{
    QFETCH(int, stored);
    QFETCH(Ending, ending);
    Session s;
    s.engine.setWriteMode(false);
    s.send(wakeUp());
    s.send(fileHeader(NameBytes));
    const QByteArrayList frames = fourFrames();
    for (int i = 0; i < stored; ++i)
        s.send(frames[i]);
    QCOMPARE(s.f.fileBytes(Name), s.oldContent);
    s.f.host.forget();

    const QByteArray kept = slotted(frames.mid(0, stored));
    if (ending == Ending::FileError) {
        // The disk fills up at the next frame, its last one included.
        s.store.fail("store");
        QVERIFY_THROWS_EXCEPTION(DataFileError, s.send(frames[stored]));
        QVERIFY(s.f.host.line.isEmpty());
        QCOMPARE(s.f.host.addedLines(LogId::Status), QStringList{IncompleteKept});
    } else if (ending == Ending::LineLost) {
        s.engine.lineLost();
        QCOMPARE(s.f.host.addedLines(LogId::Status), QStringList{stored > 0 ? IncompleteKept : IncompleteEmpty});
    }
    s.f.host.forget();

    // Reset: the line comes (again) after whatever idle shows.
    s.engine.returnToIdle();
    QCOMPARE(s.f.host.addedLines(LogId::Status), QStringList{stored > 0 ? IncompleteKept : IncompleteEmpty});
    QCOMPARE(s.f.fileBytes(Name), s.oldContent);
    QCOMPARE(s.f.fileBytes(Partial), kept);
    QCOMPARE(s.f.fileExists(Partial), stored > 0);
    QCOMPARE(s.f.host.received.size(), 1);
    QCOMPARE(s.f.host.received[0].name, Name);
    QVERIFY(!s.f.host.received[0].complete);

    // Idle again: nothing more to say at the next Reset.
    s.f.host.forget();
    s.engine.returnToIdle();
    QVERIFY(s.f.host.addedLines(LogId::Status).isEmpty());
}

// A complete file takes the data file's name in one step and leaves no part behind.
void IncompleteTest::completeFileReplacesOldAndPartial()
{
    Session s;
    s.f.putFile(Partial, "left over from a broken session");
    s.send(wakeUp());
    s.send(fileHeader(NameBytes));
    for (const QByteArray& message : fourFrames())
        s.send(message);
    QCOMPARE(s.f.fileBytes(Name), slotted(fourFrames()));
    QVERIFY(!s.f.fileExists(Partial));
    QCOMPARE(s.f.host.received, (QList<ReceivedFile>{{Name, 3 * 512 + 100, true}}));
    s.f.host.forget();
    s.engine.returnToIdle();
    QVERIFY(s.f.host.addedLines(LogId::Status).isEmpty());
}

// Files completed before the break are stored whole; only the broken one is
// incomplete, and a six-byte message completes its file too.
void IncompleteTest::earlierFilesOfTheSessionStayWhole()
{
    Session s;
    s.send(wakeUp());
    s.send(fileHeader(hex("01 02 03 04 05")));
    const QByteArray first = frame(50, 0x17);
    s.send(first);
    s.send(sixByteMessage());
    s.send(fileHeader(NameBytes));
    s.send(fourFrames()[0]);
    s.engine.lineLost();
    s.engine.returnToIdle();

    QCOMPARE(s.f.fileBytes("01020405.03"), slotted({first, sixByteMessage()}));
    QVERIFY(!s.f.fileExists("01020405.03.partial"));
    QCOMPARE(s.f.fileBytes(Name), s.oldContent);
    QCOMPARE(s.f.host.received, (QList<ReceivedFile>{{"01020405.03", 512 + 6, true}, {Name, 100, false}}));
}

QTEST_GUILESS_MAIN(IncompleteTest)
#include "tst_engine_incomplete.moc"
