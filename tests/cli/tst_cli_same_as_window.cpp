// A read then a write on the command line and the same in the window, each
// against the device simulator on its USB line model with the same files:
// every byte on the line, both ways, is the same, and so are the files.
#include "LineTap.h"
#include "NorvaneCommand.h"

#include "tests/e2e/SessionRun.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramUnderTest.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace norvane::test;

namespace {

// The simulator, the window's settings and the command's kestro.ini all take their rate from here,
// so the two ends of the line cannot disagree.
constexpr int Baud = 38400;
// The simulator and generateFiles() both build the set from this seed and Files, which is how the
// test knows the names without asking the simulator.
constexpr quint32 Seed = 77;
constexpr int Files = 4;

// What one session put on the line, each way.
struct Exchange {
    QByteArray fromDevice;
    QByteArray fromProgram;
};

} // namespace

// The data rows choose how the line behaves; readThenWrite() then runs four sessions on it, a read
// and a write in the window and the same pair on the command line, and compares them only at the
// end.
class TestCliSameAsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readThenWrite_data();
    void readThenWrite();

private:
    QStringList saveArguments(const QString &expected) const;
    QStringList loadArguments(const QString &received) const;

    // The current row's line options. readThenWrite() sets them before its first session, since
    // both argument functions append them.
    QStringList m_line;
};

void TestCliSameAsWindow::initTestCase()
{
    norvane::test::setUpApplicationAsProgram();
}

// The simulator makes the files itself and leaves its own copy in the expected folder, against
// which the stored files are compared.
QStringList TestCliSameAsWindow::saveArguments(const QString &expected) const
{
    return QStringList{"--generate", QString::number(Files), "--seed", QString::number(Seed), "--out", expected}
           + m_line;
}

// The names asked for are those of the set that saveArguments() generates, so a load finds its
// files only after a read has stored them in the working folder.
QStringList TestCliSameAsWindow::loadArguments(const QString &received) const
{
    return QStringList{"--out", received, "--end-wait", "150"} + m_line
           + namesOf(norvane::device::generateFiles(Files, Seed));
}

void TestCliSameAsWindow::readThenWrite_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::newRow("USB adapter") << QStringList{"--line", "usb", "--baud", QString::number(Baud)};
    // The program drops the stray byte after the settle time and answers the repeated wake-up.
    QTest::newRow("USB adapter, stray byte")
        << QStringList{"--line", "usb", "--baud", QString::number(Baud), "--stray-byte"};
}

void TestCliSameAsWindow::readThenWrite()
{
    QFETCH(QStringList, line);
    m_line = line;
    // The working folders hold nothing but the programs' data files, because folderContents() is
    // compared for them as a whole. Line links, simulator folders and the command's settings go
    // into side.
    QTemporaryDir side;
    QTemporaryDir windowFolder;
    QTemporaryDir commandFolder;
    QVERIFY(side.isValid() && windowFolder.isValid() && commandFolder.isValid());
    const QString deviceLine = side.filePath("device-line");
    const QString programLine = side.filePath("program-line");

    // The window, in this process.
    Exchange windowRead;
    Exchange windowWrite;
    {
        norvane::test::writeSettings(
            norvane::test::standardSettings(windowFolder.path(), {{"COM1", programLine}}, Baud));
        // One window serves both sessions. It is destroyed at the end of this block, before the
        // command line uses the same programLine path.
        norvane::test::ProgramUnderTest program;
        // The read comes first because the write sends back what it stored. "save" and "load" are
        // named from the device's side: a save there is a read here.
        for (auto [button, command, exchange] :
             {std::tuple{readButton(program.mainWindow), "save", &windowRead},
              std::tuple{writeButton(program.mainWindow), "load", &windowWrite}}) {
            // A new tap for each session, so that an Exchange holds the bytes of that session
            // alone.
            LineTap tap(deviceLine, programLine);
            QVERIFY(tap.start());
            DeviceSimulator device;
            const QString out = side.filePath(QStringLiteral("window-") + command);
            runSession(program, device, deviceLine, button, command,
                       QString(command) == "save" ? saveArguments(out) : loadArguments(out));
            // A failed check inside runSession() returns only from that function, so the failure
            // has to be asked for here to stop the test.
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(device.status() == 0, device.transcript());
            // The bytes are copied only when the tap reports it is done; taken earlier, the end of
            // the session could be missing.
            QTRY_VERIFY(tap.done());
            *exchange = {tap.fromDevice(), tap.fromProgram()};
            resetProgram(program);
        }
    }

    // The command line, as a process of its own.
    QVERIFY(QDir(side.path()).mkdir("pc"));
    NorvaneCommand cli(side.filePath("pc"));
    QVERIFY(cli.valid());
    // The two paths go in with a single arg() call, so a "%3" inside the first would not be
    // replaced by the second.
    cli.writeSettings(QStringLiteral("[Com]\nPortNo=1\nBaudRate=%1\n[Settings]\nDefaultDir=%2\n[Ports]\nCOM1=%3\n")
                          .arg(Baud)
                          .arg(commandFolder.path(), programLine));
    Exchange commandRead;
    Exchange commandWrite;
    for (auto [command, session, exchange] :
         {std::tuple{"save", "read", &commandRead}, std::tuple{"load", "write", &commandWrite}}) {
        LineTap tap(deviceLine, programLine);
        QVERIFY(tap.start());
        DeviceSimulator device;
        const QString out = side.filePath(QStringLiteral("command-") + command);
        // The simulator has to be started before run(), which comes back only with the program's
        // exit status.
        QVERIFY2(device.startOnPty(deviceLine, command,
                                   QStringList{"--answer-timeout", "10000"}
                                       + (QString(command) == "save" ? saveArguments(out) : loadArguments(out))),
                 device.transcript());
        QCOMPARE(cli.run({session}), 0);
        // The simulator is a separate process and may outlive the command; its status counts only
        // after its end.
        QVERIFY2(device.waitForEnd(30000), "the simulator did not end");
        QVERIFY2(device.status() == 0, device.transcript());
        QTRY_VERIFY(tap.done());
        *exchange = {tap.fromDevice(), tap.fromProgram()};
    }

    // Two empty recordings would also be equal. More than 4 * 8 = 32 bytes in the direction that
    // carries the files shows that the tap recorded something.
    QVERIFY(windowRead.fromDevice.size() > Files * 8);
    QCOMPARE(commandRead.fromDevice, windowRead.fromDevice);
    QCOMPARE(commandRead.fromProgram, windowRead.fromProgram);
    QVERIFY(windowWrite.fromProgram.size() > Files * 8);
    QCOMPARE(commandWrite.fromDevice, windowWrite.fromDevice);
    QCOMPARE(commandWrite.fromProgram, windowWrite.fromProgram);
    // The window's folder is the reference: once it holds 4 files, equality with it ties together
    // both programs' folders, the simulator's copy of what it sent and what it got back from each.
    const QMap<QString, QByteArray> stored = folderContents(windowFolder.path());
    QCOMPARE(stored.size(), Files);
    QCOMPARE(folderContents(commandFolder.path()), stored);
    QCOMPARE(folderContents(side.filePath("command-save")), stored);
    QCOMPARE(folderContents(side.filePath("window-load")), stored);
    QCOMPARE(folderContents(side.filePath("command-load")), stored);
}

QTEST_MAIN(TestCliSameAsWindow)
#include "tst_cli_same_as_window.moc"
