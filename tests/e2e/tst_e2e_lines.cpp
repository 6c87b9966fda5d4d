// The whole program against the device simulator on lines that split and pace
// messages as real ones do: a USB adapter, a UART and cuts at any count, at
// the speed this test program is built for (LINE_BAUD). Every file saved by
// the device comes back to it byte for byte, with no NAK and no resend.
#include "SessionRun.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/ProgramUnderTest.h"

#include "tools/norvane-device/FileGenerator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace norvane::test;

namespace {

constexpr int Baud = LINE_BAUD;

// As many files as the line carries in well under a minute each way; from 3
// on they include a file of full 512-byte frames, which take longer than the
// response time-out's second below 9600 baud.
int fileCount()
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
    norvane::test::setUpApplicationAsProgram();
    qInfo("%d baud, %d files", Baud, fileCount());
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
    const QString link = side.filePath("line");
    norvane::test::writeSettings(norvane::test::standardSettings(working.path(), {{"COM1", link}}, Baud));
    norvane::test::ProgramUnderTest program;
    const int count = fileCount();
    const QStringList names = namesOf(norvane::device::generateFiles(count, seed));
    QStringList line{"--baud", QString::number(Baud), "--line", model};
    if (model != "usb")
        line << "--line-seed" << QString::number(seed);
    // The files take their true line time: give each session room for it.
    const int timeoutMs = 240000;

    DeviceSimulator save;
    runSession(program, save, link, readButton(program.mainWindow), "save",
               QStringList{"--generate", QString::number(count), "--seed", QString::number(seed), "--out",
                           side.filePath("expected")} + line,
               timeoutMs);
    if (QTest::currentTestFailed())
        return;
    NORVANE_CHECK(verifySaved(program, save, names, 1, side.filePath("expected"), working.path()));

    resetProgram(program);
    DeviceSimulator load;
    runSession(program, load, link, writeButton(program.mainWindow), "load",
               QStringList{"--out", side.filePath("received")} + line + names, timeoutMs);
    if (QTest::currentTestFailed())
        return;
    NORVANE_CHECK(
        verifyLoaded(program, load, names, 1, side.filePath("received"), side.filePath("expected"), working.path()));
}

QTEST_MAIN(TestEndToEndLines)
#include "tst_e2e_lines.moc"
