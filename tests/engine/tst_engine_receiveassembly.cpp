// Gathering received bytes into messages, and the rules both directions share:
// the length field, the wake-up block, a single byte in state 1, the data file
// name and path, the buffer bounds, the progress step.
#include "EngineFixture.h"

#include "engine/DataFileName.h"
#include "engine/LengthField.h"
#include "session/ProgressSteps.h"

#include <QtTest>

using namespace norvane;
using namespace norvane::test;

class ReceiveAssemblyTest : public QObject {
    Q_OBJECT

private slots:
    void lengthField_data();
    void lengthField();
    void lengthDecodedOncePerAccumulation();
    void wakeUpBlock_data();
    void wakeUpBlock();
    void singleByteInState1_data();
    void singleByteInState1();
    void headerInPieces_data();
    void headerInPieces();
    void nameRule_data();
    void nameRule();
    void pathRule_data();
    void pathRule();
    void oversizedAccumulationDropped_data();
    void oversizedAccumulationDropped();
    void emptyDeliveryRunsStep();
    void twoMessagesInOneCall_data();
    void twoMessagesInOneCall();
    void progressSteps_data();
    void progressSteps();
};

void ReceiveAssemblyTest::lengthField_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<int>("length");
    QTest::newRow("05 12") << hex("05 12") << 512;
    QTest::newRow("00 37") << hex("00 37") << 37;
    QTest::newRow("01 0A, nibble A counts ten") << hex("01 0A") << 110;
    QTest::newRow("00 A0, high nibble A") << hex("00 A0") << 100;
    QTest::newRow("FF FF") << hex("FF FF") << 25665;
    QTest::newRow("00 00") << hex("00 00") << 0;
    QTest::newRow("09 99") << hex("09 99") << 999;
}

void ReceiveAssemblyTest::lengthField()
{
    QFETCH(QByteArray, field);
    QFETCH(int, length);
    QCOMPARE(decodeLength(static_cast<std::uint8_t>(field[0]), static_cast<std::uint8_t>(field[1])),
             length);

    // In a file, a message whose bytes 1 and 2 read this length is a frame
    // at exactly that many bytes: answered, or refused when longer than a slot.
    if (length <= 2 || length > static_cast<int>(RxBufferSize))
        return;
    EngineFixture f(false);
    f.wakeUp();
    f.send(fileHeader(hex("AB 37 01 CD EF")));
    f.host.forget();
    QByteArray message(length, '\0');
    message[0] = 0x02;
    message.replace(1, 2, field);
    f.deliver(message.left(length - 1));
    QVERIFY(f.host.writes.isEmpty());
    QVERIFY(f.host.addedLines(LogId::Status).isEmpty());
    f.deliver(message.right(1));
    if (length <= 512)
        QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
    else
        QCOMPARE(f.host.addedLines(LogId::Status), QStringList{QString("Odrzucono ramkę o długości %1 B").arg(length)});
}

// Bytes one per call: each accumulation's length is decoded afresh from its
// own bytes 1 and 2, and the frame is whole at exactly that many; neither a
// dropped accumulation's length nor the previous frame's outlives it.
void ReceiveAssemblyTest::lengthDecodedOncePerAccumulation()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send(fileHeader(hex("AB 37 01 CD EF")));
    f.send(hex("02 12 37 00")); // a stale head promising 1837 bytes
    QCOMPARE(f.engine.accumulatedLength(), 0);
    f.host.forget();

    for (const int length : {40, 20, 60}) {
        const QByteArray message = frame(length, 0x17);
        for (int held = 1; held <= length; ++held) {
            f.deliver(message.mid(held - 1, 1));
            QCOMPARE(f.engine.accumulatedLength(), held == length ? 0 : held);
            QCOMPARE(f.host.writes.size(), held == length ? 1 : 0);
        }
        QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
        f.host.forget();
    }
}

void ReceiveAssemblyTest::wakeUpBlock_data()
{
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<char>("last");
    for (bool writeMode : {false, true}) {
        const char* dir = writeMode ? "write" : "read";
        QTest::addRow("%s 512", dir) << writeMode << QList<int>{512} << '\r';
        QTest::addRow("%s 100+100+312", dir) << writeMode << QList<int>{100, 100, 312} << '\r';
        QTest::addRow("%s 1+511", dir) << writeMode << QList<int>{1, 511} << '\r';
        QTest::addRow("%s 511+1", dir) << writeMode << QList<int>{511, 1} << '\r';
        QTest::addRow("%s ending in LF", dir) << writeMode << QList<int>{512} << '\n';
        QTest::addRow("%s ending in zero, 100+100+312", dir) << writeMode << QList<int>{100, 100, 312} << '\0';
    }
}

// State 0 of both directions: only a block ending in CR is answered, by the
// read session as a one-byte string and by the write session as a byte. The
// write session resets and shows its bar whatever the block ends in.
void ReceiveAssemblyTest::wakeUpBlock()
{
    QFETCH(bool, writeMode);
    QFETCH(QList<int>, pieces);
    QFETCH(char, last);
    const bool accepted = last == '\r';
    const QStringList ack{writeMode ? "writeByte 06" : "writeString 06"};
    EngineFixture f(writeMode);
    f.host.addLogLine(LogId::Status, writeMode ? "> Gotowość do zapisu..." : "> Gotowość do odczytu...", true);
    f.host.position = 17;
    const QByteArray block = wakeUp(last);
    int held = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        f.deliver(block.mid(held, pieces[i]));
        held += pieces[i];
        if (i + 1 < pieces.size()) {
            QCOMPARE(f.engine.accumulatedLength(), held);
            QVERIFY(f.host.writes.isEmpty());
            QCOMPARE(f.engine.sessionState(), 0);
        }
    }
    f.quiet();
    QCOMPARE(f.host.calls(), accepted ? ack : QStringList{});
    QCOMPARE(f.host.statusClears, accepted ? 1 : 0);
    QCOMPARE(f.host.positionsSet, writeMode ? QList<int>{0} : QList<int>{});
    QCOMPARE(f.host.visibilitySet, writeMode ? QList<bool>{true} : QList<bool>{});
    QCOMPARE(f.engine.sessionState(), accepted ? 1 : 0);
    QCOMPARE(f.engine.accumulatedLength(), 0);
    if (accepted)
        return;

    // The next 512 bytes are looked at afresh.
    f.host.forget();
    f.send(wakeUp());
    QCOMPARE(f.host.calls(), ack);
    QCOMPARE(f.engine.sessionState(), 1);
}

void ReceiveAssemblyTest::singleByteInState1_data()
{
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<QByteArray>("byte");
    QTest::addColumn<bool>("ends");
    for (bool writeMode : {false, true}) {
        const char* dir = writeMode ? "write" : "read";
        QTest::addRow("%s, EOT ends the session", dir) << writeMode << hex("04") << true;
        QTest::addRow("%s, ACK is dropped", dir) << writeMode << hex("06") << false;
        QTest::addRow("%s, zero is dropped", dir) << writeMode << hex("00") << false;
    }
}

// Once the line is quiet, EOT ends the session and hides the bar; any other
// byte is dropped. Neither is answered.
void ReceiveAssemblyTest::singleByteInState1()
{
    QFETCH(bool, writeMode);
    QFETCH(QByteArray, byte);
    QFETCH(bool, ends);
    EngineFixture f(writeMode);
    f.host.progressVisible = true;
    f.wakeUp();
    f.send(byte);
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.accumulatedLength(), 0);
    QCOMPARE(f.engine.sessionState(), ends ? 0 : 1);
    // Only the read session writes the count held to the record log in state 1.
    QCOMPARE(f.host.lines(LogId::Record), writeMode ? QStringList{} : QStringList{"1"});
    QCOMPARE(f.host.selections(LogId::Record), writeMode ? QList<bool>{} : QList<bool>{false});
    const QString endLine = writeMode ? "> ZAKOŃCZENIE SESJI ZAPISU" : "> ZAKOŃCZENIE SESJI ODCZYTU";
    QCOMPARE(f.host.lines(LogId::Status), ends ? QStringList{endLine} : QStringList{});
    QCOMPARE(f.host.selections(LogId::Status), ends ? QList<bool>{true} : QList<bool>{});
    // The write session puts its bar back to 0 as it hides it.
    QCOMPARE(f.host.positionsSet, ends && writeMode ? QList<int>{0} : QList<int>{});
    QCOMPARE(f.host.visibilitySet, ends ? QList<bool>{false} : QList<bool>{});
}

void ReceiveAssemblyTest::headerInPieces_data()
{
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QStringList>("countLines");
    QTest::addColumn<bool>("recognised");
    QTest::newRow("8") << QList<int>{8} << QStringList{"8"} << true;
    QTest::newRow("3+5") << QList<int>{3, 5} << QStringList{"3", "8"} << true;
    QTest::newRow("2+2+4") << QList<int>{2, 2, 4} << QStringList{"2", "4", "8"} << true;
    QTest::newRow("7+1") << QList<int>{7, 1} << QStringList{"7", "8"} << true;
    // A lone first byte could be EOT, so it waits for the line to go quiet;
    // the other seven come first and make the header.
    QTest::newRow("1+7") << QList<int>{1, 7} << QStringList{"1", "8"} << true;
    QTest::newRow("1+1+6") << QList<int>{1, 1, 6} << QStringList{"1", "2", "8"} << true;
}

void ReceiveAssemblyTest::headerInPieces()
{
    QFETCH(QList<int>, pieces);
    QFETCH(QStringList, countLines);
    QFETCH(bool, recognised);
    EngineFixture f(false);
    f.wakeUp();
    f.sendPieces(fileHeader(hex("AB 37 01 CD EF")), pieces);

    QCOMPARE(f.host.lines(LogId::Record), countLines);
    QCOMPARE(f.host.selections(LogId::Record), QList<bool>(countLines.size(), false));
    if (recognised) {
        QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
        QCOMPARE(f.host.lines(LogId::Status), QStringList{"Zapis do pliku AB37CDEF.01"});
        QCOMPARE(f.engine.sessionState(), 2);
        QCOMPARE(f.engine.accumulatedLength(), 0);
    } else {
        QVERIFY(f.host.writes.isEmpty());
        QCOMPARE(f.engine.sessionState(), 1);
        QCOMPARE(f.engine.accumulatedLength(), 7);
    }
}

void ReceiveAssemblyTest::nameRule_data()
{
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("AB 37 01 CD EF") << hex("AB 37 01 CD EF") << "AB37CDEF.01";
    QTest::newRow("1A 37 01 0B 05") << hex("1A 37 01 0B 05") << "1A370B05.01";
    QTest::newRow("0x05 gives 05") << hex("05 05 05 05 05") << "05050505.05";
    QTest::newRow("all zero") << hex("00 00 00 00 00") << "00000000.00";
    QTest::newRow("all FF") << hex("FF FF FF FF FF") << "FFFFFFFF.FF";
    QTest::newRow("middle byte is the extension") << hex("0a 0b 0c 0d 0e") << "0A0B0D0E.0C";
}

void ReceiveAssemblyTest::nameRule()
{
    QFETCH(QByteArray, nameBytes);
    QFETCH(QString, name);
    QCOMPARE(QString::fromStdString(dataFileName(reinterpret_cast<const std::uint8_t*>(nameBytes.constData()))),
             name);

    EngineFixture f(false);
    f.wakeUp();
    f.send(fileHeader(nameBytes));
    QCOMPARE(f.host.lines(LogId::Status), QStringList{"Zapis do pliku " + name});
    QCOMPARE(QString::fromStdString(f.engine.receiveFileName()), name);
    f.send(frame(20, 0x03));
    QVERIFY(f.fileExists(name));
}

void ReceiveAssemblyTest::pathRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
#ifdef _WIN32
    QTest::newRow("drive root") << "c:\\" << "c:\\AB37CDEF.01";
    QTest::newRow("two characters") << "c:" << "c:\\AB37CDEF.01";
    QTest::newRow("any three characters") << "abc" << "abcAB37CDEF.01";
    QTest::newRow("folder") << "c:\\data" << "c:\\data\\AB37CDEF.01";
#else
    QTest::newRow("folder") << "/srv/data" << "/srv/data/AB37CDEF.01";
    QTest::newRow("folder with trailing separator") << "/srv/data/" << "/srv/data/AB37CDEF.01";
    QTest::newRow("root") << "/" << "/AB37CDEF.01";
    QTest::newRow("three characters") << "abc" << "abc/AB37CDEF.01";
    QTest::newRow("c:") << "c:" << "c:/AB37CDEF.01";
    QTest::newRow("empty") << "" << "/AB37CDEF.01";
#endif
}

void ReceiveAssemblyTest::pathRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(QString::fromStdString(dataFilePath(folder.toStdString(), "AB37CDEF.01")), path);
}

void ReceiveAssemblyTest::oversizedAccumulationDropped_data()
{
    QTest::addColumn<QList<int>>("pieces");
    QTest::addColumn<QStringList>("countLines");
    QTest::addColumn<int>("dropped");
    QTest::newRow("2052 held") << QList<int>{2000, 52} << QStringList{"2000", "2052"} << 0;
    QTest::newRow("2000+53") << QList<int>{2000, 53} << QStringList{"2000"} << 2053;
    QTest::newRow("2053 at once") << QList<int>{2053} << QStringList{} << 2053;
    QTest::newRow("2052+1") << QList<int>{2052, 1} << QStringList{"2052"} << 2053;
    QTest::newRow("1000+1000+100") << QList<int>{1000, 1000, 100} << QStringList{"1000", "2000"} << 2100;
}

// Stray bytes in read state 1, where each delivery that runs the step leaves
// its byte-count line.
void ReceiveAssemblyTest::oversizedAccumulationDropped()
{
    QFETCH(QList<int>, pieces);
    QFETCH(QStringList, countLines);
    QFETCH(int, dropped);
    EngineFixture f(false);
    f.wakeUp();
    int total = 0;
    for (int piece : pieces)
        total += piece;
    // Back to back: the line never goes quiet in between.
    feedPieces(f.engine, QByteArray(total, 'x'), pieces);

    QCOMPARE(f.host.lines(LogId::Record), countLines);
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.sessionState(), 1);
    if (dropped == 0) {
        QVERIFY(f.host.status.isEmpty());
        QCOMPARE(f.engine.accumulatedLength(), total);
        return;
    }
    QCOMPARE(f.host.lines(LogId::Status),
             QStringList{QString("Odrzucono nieoczekiwane dane: %1 B").arg(dropped)});
    QCOMPARE(f.host.selections(LogId::Status), QList<bool>{true});
    QCOMPARE(f.engine.accumulatedLength(), 0);

    // The next message starts a fresh accumulation.
    f.host.forget();
    f.send(fileHeader(hex("AB 37 01 CD EF")));
    QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
    QCOMPARE(f.engine.sessionState(), 2);
}

void ReceiveAssemblyTest::emptyDeliveryRunsStep()
{
    EngineFixture f(false);
    f.wakeUp();
    f.send({});
    QCOMPARE(f.host.lines(LogId::Record), QStringList{"0"});
    f.deliver(hex("02 00 40"));
    f.deliver({});
    // A view without any buffer behind it is an empty delivery too.
    f.engine.processReceived(std::string_view());
    QCOMPARE(f.host.lines(LogId::Record), (QStringList{"0", "3", "3", "3"}));
    QCOMPARE(f.engine.accumulatedLength(), 3);
    QVERIFY(f.host.writes.isEmpty());

    // In a file, the length field read before empty deliveries still decides
    // where the frame ends.
    f.quiet();
    f.send(fileHeader(hex("AB 37 01 CD EF")));
    f.host.forget();
    f.deliver(hex("02 00 40"));
    f.deliver({});
    f.engine.processReceived(std::string_view());
    f.deliver(QByteArray(36, '\0'));
    QVERIFY(f.host.writes.isEmpty());
    f.deliver(QByteArray(1, '\0'));
    QCOMPARE(f.host.calls(), QStringList{"writeString 06"});
}

void ReceiveAssemblyTest::twoMessagesInOneCall_data()
{
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("both");
    QTest::addColumn<int>("state");
    QTest::addColumn<QuietWait>("wait");
    const QByteArray header = fileHeader(hex("12 37 01 AB 0C"));
    const QuietWait settle = QuietWait::Settle;
    QTest::newRow("read, two wake-up blocks") << false << QByteArrayList{} << wakeUp() + wakeUp() << 0 << settle;
    QTest::newRow("read, two headers") << false << QByteArrayList{wakeUp()} << header + header << 1 << settle;
    QTest::newRow("read, header and EOT") << false << QByteArrayList{wakeUp()} << header + hex("04") << 1 << settle;
    QTest::newRow("read, two six-byte messages")
        << false << QByteArrayList{wakeUp(), header} << sixByteMessage() + sixByteMessage() << 2 << settle;
    QTest::newRow("read, two frames")
        << false << QByteArrayList{wakeUp(), header} << frame(30, 0x17) + frame(30, 0x03) << 2 << settle;
    QTest::newRow("write, two wake-up blocks") << true << QByteArrayList{} << wakeUp() + wakeUp() << 0 << settle;
    // Three bytes could still grow into a header: they go only after the long quiet.
    QTest::newRow("write, EOT twice") << true << QByteArrayList{wakeUp()} << hex("04 04") << 1 << QuietWait::Long;
    QTest::newRow("write, two answer bytes") << true << QByteArrayList{wakeUp(), header} << hex("06 06") << 2 << settle;
}

// Two messages in one delivery make a count no message of the state has: the
// bytes are not answered, the count keeps growing while bytes come, and once
// the line is quiet they are dropped: as line noise where no message of the
// state can still match, as a stale piece after the long quiet where one could.
void ReceiveAssemblyTest::twoMessagesInOneCall()
{
    QFETCH(bool, writeMode);
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, both);
    QFETCH(int, state);
    QFETCH(QuietWait, wait);
    EngineFixture f(writeMode);
    f.putFile("1237AB0C.01", QByteArray(1300, 'd'));
    for (const QByteArray& message : before)
        f.send(message);
    QCOMPARE(f.engine.sessionState(), state);
    f.host.forget();

    f.deliver(both);
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(f.engine.accumulatedLength(), both.size());
    f.deliver(hex("06"));
    QCOMPARE(f.engine.accumulatedLength(), both.size() + 1);
    QCOMPARE(f.host.quietWait, wait);

    f.quiet();
    QVERIFY(f.host.writes.isEmpty());
    QCOMPARE(f.engine.sessionState(), state);
    QCOMPARE(f.engine.accumulatedLength(), 0);
    QCOMPARE(f.host.addedLines(LogId::Status),
             QStringList{QString("Odrzucono nieoczekiwane dane: %1 B").arg(both.size() + 1)});
}

void ReceiveAssemblyTest::progressSteps_data()
{
    QTest::addColumn<bool>("writeMode");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("messages");
    QTest::addColumn<QList<int>>("positions");
    QList<int> filling;
    for (int i = 1; i <= 24; ++i)
        filling << i;
    filling << 0;
    for (bool writeMode : {false, true}) {
        const char* direction = writeMode ? "write" : "read";
        QTest::addRow("%s, 0 to 1", direction) << writeMode << 0 << 1 << QList<int>{1};
        QTest::addRow("%s, 12 to 13", direction) << writeMode << 12 << 1 << QList<int>{13};
        QTest::addRow("%s, 23 to 24", direction) << writeMode << 23 << 1 << QList<int>{24};
        QTest::addRow("%s, 24 to 0", direction) << writeMode << 24 << 1 << QList<int>{0};
        QTest::addRow("%s, 25 messages from 0", direction) << writeMode << 0 << 25 << filling;
    }
}

// Both directions step the bar the host shows, once for each frame received
// or chunk sent, from 24 back to 0; a read session's six-byte end takes no step.
void ReceiveAssemblyTest::progressSteps()
{
    QFETCH(bool, writeMode);
    QFETCH(int, start);
    QFETCH(int, messages);
    QFETCH(QList<int>, positions);
    if (messages == 1)
        QCOMPARE(ProgressSteps::next(start), positions.first());

    EngineFixture f(writeMode);
    if (writeMode)
        f.putFile("1237AB0C.01", QByteArray(messages * 512 + 100, 'd'));
    f.wakeUp();
    f.send(fileHeader(hex("12 37 01 AB 0C")));
    f.host.position = start;
    f.host.forget();
    for (int i = 0; i < messages; ++i)
        f.send(writeMode ? hex("06") : frame(60, 0x17));
    if (!writeMode)
        f.send(sixByteMessage());
    QCOMPARE(f.host.positionsSet, positions);
    if (!writeMode)
        QCOMPARE(f.fileBytes("1237AB0C.01").size(), messages * 512 + 6);
}

QTEST_GUILESS_MAIN(ReceiveAssemblyTest)
#include "tst_engine_receiveassembly.moc"
