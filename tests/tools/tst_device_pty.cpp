/*
 * Runs norvane-device as a child process on a pseudo-terminal and plays the PC at the other end. A
 * test starts the device, waits for its slave path, opens the link or leaves it unopened, and lets
 * the process end before it checks the exit status, the error text or the folders. The refusal
 * test differs, as there the process must end without announcing a pseudo-terminal. A run that
 * made a link must also have removed it by the end.
 */
#include "RawTerminal.h"
#include "ScriptedPc.h"

#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives false when the file cannot be opened or does not take all the bytes. The QFile closes on
// return, so the content is written out before a device is started on it.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

const QStringList Quick{"--quiet", "--answer-timeout", "5000"};

} // namespace

// norvane-device on a pseudo-terminal of its own (--pty): the link it makes
// and removes, the wait for the PC's serial port program, and the exchange.
class TestDevicePty : public QObject {
    Q_OBJECT
private slots:
    void init();
    void exchange_data();
    void exchange();
    void waitsForASerialPortProgram();
    void pcClosesThePort();
    void refusesWhatIsNoSymbolicLink_data();
    void refusesWhatIsNoSymbolicLink();
    void replacesASymbolicLink_data();
    void replacesASymbolicLink();
    void terminationRemovesTheLink();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls this before each test function and again before each data row. Assigning the new
// folder destroys the old QTemporaryDir, which deletes its files, so no link or data file carries
// over. If the check fails, the test function is not run.
void TestDevicePty::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The subcommand must be the first argument of a row: exchange() reads the direction from it, then
// puts the link, the output folder and the Quick options between it and the rest.
void TestDevicePty::exchange_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::newRow("save, generated") << QStringList{"save", "--generate", "5", "--seed", "9"} << 0;
    QTest::newRow("save, uart") << QStringList{"save", "--generate", "2", "--seed", "3", "--line", "uart", "--baud", "38400"}
                                << 0;
    QTest::newRow("save, usb, stray byte")
        << QStringList{"save", "--generate", "2", "--seed", "3", "--line", "usb", "--baud", "38400", "--stray-byte",
                       "--wake-repeat", "300"}
        << 0;
    // The PC's folder lacks the second file: the device ends with status 5.
    QTest::newRow("load") << QStringList{"load", "--end-wait", "80", "1A370B05.01", "12345678.9A", "00370001.01"} << 5;
}

// Whichever way the files go, the device's copy (what it sent, or what it
// received) and the PC's folder end up the same.
void TestDevicePty::exchange()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    const bool load = arguments.first() == "load";
    const QString link = path("line");
    QVERIFY(QDir().mkpath(path("pc")));
    if (load) {
        QString error;
        // 1300 bytes are two blocks of 512 and 276 more, while 1024 are exactly two, so one file
        // ends inside a block and the other on its edge. The name asked for between them,
        // 12345678.9A, is not written. The device must get past it and still fetch the third file,
        // or the folders would differ at the end.
        QVERIFY(norvane::device::writeDataFile(path("pc"), "1A370B05.01", QByteArray(1300, 'a'), &error));
        QVERIFY(norvane::device::writeDataFile(path("pc"), "00370001.01", QByteArray(1024, 'b'), &error));
    }
    DeviceSimulator device;
    device.start(QStringList{arguments.first(), "--pty", link, "--out", path("device")} + Quick + arguments.mid(1));
    // The process starts on its own time, so the link may be looked at only once the slave path is
    // known.
    QTRY_VERIFY(!device.slavePath().isEmpty());
    QVERIFY2(device.slavePath().startsWith("/dev/"), qPrintable(device.errors()));
    QCOMPARE(QFileInfo(link).symLinkTarget(), device.slavePath());
    // However long the PC takes to open its port, the device waits.
    QTest::qWait(200);
    QVERIFY(device.running());

    // Declared ahead of pc, so that it is destroyed after it and the descriptor handed to pc is
    // not closed first.
    RawTerminal port(link);
    QVERIFY(port.isOpen());
    // The PC takes the opposite part to the device: for a load it writes files from its folder to
    // the line, for a save it reads them into that folder.
    ScriptedPc pc(port.fd(), load ? ScriptedPc::Mode::Write : ScriptedPc::Mode::Read, path("pc"));
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 20000);
    QVERIFY2(device.status() == status, qPrintable(device.errors()));
    // The closing EOT reached the PC, and the line stayed open until the PC
    // had waited for quiet and acted on it.
    QTRY_VERIFY(pc.ended());
    QCOMPARE(folderContents(path("device")), folderContents(path("pc")));
    // isSymLink() looks at the link itself. exists() would follow it, and would be false for a
    // leftover link too once the pseudo-terminal has gone with its process.
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestDevicePty::waitsForASerialPortProgram()
{
    // Opened with echo and line editing still on, the slave would echo the
    // device's bytes back to it: that is no serial port program.
    const QString link = path("line");
    DeviceSimulator device;
    device.start({"save", "--pty", link, "--generate", "1", "--wait-open", "300"});
    QTRY_VERIFY(!device.slavePath().isEmpty());
    // QFile leaves the terminal settings alone, so echo stays on. The file is held open for the
    // whole wait, which shows that an open slave is not enough to end it.
    QFile cooked(link);
    QVERIFY(cooked.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 5000);
    QCOMPARE(device.status(), 4);
    QVERIFY2(device.errors().contains(QStringLiteral("the PC did not open %1 within 300 ms").arg(link)),
             qPrintable(device.errors()));
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestDevicePty::pcClosesThePort()
{
    const QString link = path("line");
    DeviceSimulator device;
    device.start(QStringList{"save", "--pty", link, "--generate", "1"} + Quick);
    QTRY_VERIFY(!device.slavePath().isEmpty());
    QSerialPort port;
    port.setPortName(link);
    // Unlike QFile, QSerialPort switches the line to raw mode when it opens, so the device goes
    // ahead and sends its wake-up block.
    QVERIFY(port.open(QIODevice::ReadWrite));
    QByteArray wakeUp;
    // The block can arrive in pieces, so they are gathered until 512 bytes are there or 5 seconds
    // pass without data. The size is compared before at(511), which needs that many bytes.
    while (wakeUp.size() < 512 && port.waitForReadyRead(5000))
        wakeUp += port.readAll();
    QCOMPARE(wakeUp.size(), 512);
    QCOMPARE(wakeUp.at(511), '\r');
    port.close();
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 5000);
    QCOMPARE(device.status(), 4);
    QVERIFY2(device.errors().contains("lost the line: the PC closed the port"), qPrintable(device.errors()));
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestDevicePty::refusesWhatIsNoSymbolicLink_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file") << false;
    QTest::newRow("a folder") << true;
}

void TestDevicePty::refusesWhatIsNoSymbolicLink()
{
    QFETCH(bool, folder);
    const QString link = path("line");
    QVERIFY(folder ? QDir().mkpath(link) : writeFile(link, "keep me"));
    DeviceSimulator device;
    device.start({"save", "--pty", link, "--generate", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 5000);
    QCOMPARE(device.status(), 2);
    QVERIFY2(device.errors().contains(QStringLiteral("%1 exists and is not a symbolic link").arg(link)),
             qPrintable(device.errors()));
    // The path has to be refused before a pseudo-terminal is announced, not after.
    QVERIFY(!device.errors().contains("pty: "));
    QCOMPARE(QFileInfo(link).isDir(), folder);
    if (!folder)
        QCOMPARE(fileContent(link), QByteArray("keep me"));
}

// The dangling row matters because QFileInfo::exists() follows links: it reports false here
// although the path is taken, and making a new link there would fail unless the old one is removed
// first.
void TestDevicePty::replacesASymbolicLink_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::newRow("to a file") << false;
    QTest::newRow("dangling") << true;
}

void TestDevicePty::replacesASymbolicLink()
{
    QFETCH(bool, dangling);
    const QString link = path("line");
    const QString old = path("old");
    if (!dangling)
        QVERIFY(writeFile(old, "old target"));
    QVERIFY(QFile::link(old, link));
    DeviceSimulator device;
    device.start({"load", "--pty", link, "--out", path("received"), "--wait-open", "200", "1A370B05.01"});
    QTRY_VERIFY(!device.slavePath().isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), device.slavePath());
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 5000);
    QCOMPARE(device.status(), 4);
    QVERIFY(!QFileInfo(link).isSymLink());
    // The device must replace the link and not reach through it. A file it pointed to keeps its
    // content, and a target that was missing is not created.
    QCOMPARE(QFileInfo::exists(old), !dangling);
    if (!dangling)
        QCOMPARE(fileContent(old), QByteArray("old target"));
}

void TestDevicePty::terminationRemovesTheLink()
{
    const QString link = path("line");
    DeviceSimulator device;
    device.start({"save", "--pty", link, "--generate", "1"});
    QTRY_VERIFY(!device.slavePath().isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    device.process().terminate();
    QTRY_VERIFY_WITH_TIMEOUT(!device.running(), 5000);
    // QProcess reports CrashExit when a signal ended the process. The device therefore has to
    // remove its link and still die of the signal, as a handler that left through exit() would
    // give NormalExit.
    QCOMPARE(device.process().exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFileInfo(link).isSymLink());
}

// QProcess and the QTRY macros need an event loop, so a QCoreApplication is made here, without a
// GUI.
QTEST_GUILESS_MAIN(TestDevicePty)
#include "tst_device_pty.moc"
