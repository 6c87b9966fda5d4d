// The whole program against the device simulator on lines that split and pace
// messages as real ones do: a USB adapter, a UART and cuts at any count, at
// the speed this test program is built for (LINE_BAUD). Every file saved by
// the device comes back to it byte for byte, with no NAK and no resend.
#include "DeviceSimulator.h"
#include "NorvaneProgram.h"
#include "SessionRun.h"
#include "tests/support/FolderContents.h"

#include "tools/norvane-device/FileGenerator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

constexpr int Baud = LINE_BAUD;

// As many files as the line carries in well under a minute each way; from 3
// on they include a file of full 512-byte frames, which take longer than the
// response time-out's second below 9600 baud.
int FileCount()
{
    switch (Baud) {
    case 1200: return 1;
    case 4800: return 3;
    case 9600: return 5;
    default: return 10;
    }
}

} // namespace

class TestEndToEndLines : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readThenWrite_data();
    void readThenWrite();
};

void TestEndToEndLines::initTestCase()
{
    qInfo("%d baud, %d files", Baud, FileCount());
}

void TestEndToEndLines::readThenWrite_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("usb") << "usb" << quint32(Baud / 100 + 1);
    QTest::newRow("uart") << "uart" << quint32(Baud / 100 + 2);
    QTest::newRow("anycut") << "anycut" << quint32(Baud / 100 + 3);
}

void TestEndToEndLines::readThenWrite()
{
    QFETCH(QString, model);
    QFETCH(quint32, seed);
    QTemporaryDir working;
    QTemporaryDir side;
    QVERIFY(working.isValid() && side.isValid());
    NorvaneProgram program(side.filePath("line"), working.path(), Baud);
    const int count = FileCount();
    const QStringList names = namesOf(norvane::device::generateFiles(count, seed));
    QStringList line{"--baud", QString::number(Baud), "--line", model};
    if (model != "usb")
        line << "--line-seed" << QString::number(seed);
    // The files take their true line time: give each session room for it.
    const int timeoutMs = 240000;

    DeviceSimulator save(side.filePath("line"));
    runSession(program, save, program.window().readButton(), "save",
               QStringList{"--generate", QString::number(count), "--seed", QString::number(seed), "--out",
                           side.filePath("expected")} + line,
               timeoutMs);
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << save.readableSummary().join(QLatin1Char('\n'));
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("files"), QString::number(count));
    QCOMPARE(save.summary().value("naks"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("resends"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("wakeups"), QStringLiteral("1"));
    QCOMPARE(program.statusLines(), prefixed("Zapis do pliku ", names) + endOfSession(ReadEnd));
    const QMap<QString, QByteArray> expected = folderContents(side.filePath("expected"));
    QCOMPARE(expected.size(), count);
    QCOMPARE(folderContents(working.path()), expected);

    resetProgram(program);
    DeviceSimulator load(side.filePath("line"));
    runSession(program, load, program.window().writeButton(), "load",
               QStringList{"--out", side.filePath("received")} + line + names, timeoutMs);
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << load.readableSummary().join(QLatin1Char('\n'));
    QVERIFY2(load.status() == 0, load.transcript());
    QCOMPARE(load.summary().value("files"), QString::number(count));
    QCOMPARE(load.summary().value("missing"), QStringLiteral("0"));
    QCOMPARE(program.statusLines(), prefixed("Odczyt z pliku ", names) + endOfSession(WriteEnd));
    QCOMPARE(folderContents(side.filePath("received")), expected);
    QCOMPARE(folderContents(working.path()), expected);
}

QTEST_MAIN(TestEndToEndLines)
#include "tst_e2e_lines.moc"
