#include "tests/support/DevicePty.h"

#include "tests/support/DeviceSimulator.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using norvane::test::DevicePty;

namespace {

// The number, counted over the session, of the first frame that ends its file.
int firstLastFrame(int count, quint32 seed)
{
    int frames = 0;
    for (const norvane::device::DeviceFile &file : norvane::device::generateFiles(count, seed)) {
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            if (norvane::device::isSixByteMessage(file.messages[j]))
                continue;
            ++frames;
            if (j == file.messages.size() - 1)
                return frames;
        }
    }
    return 0;
}

} // namespace

// The norvane-device executable's answers to command lines it cannot run.
class TestDeviceCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void portInUse();
    void outputFolderCannotBeCreated();
    void help();

private:
    QString tempPath(const QString &name) const { return m_temp.filePath(name); }

    QTemporaryDir m_temp;
};

void TestDeviceCommandLine::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(QDir(m_temp.path()).mkdir("empty"));
    QFile plain(tempPath("plain-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
}

void TestDeviceCommandLine::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    const QStringList save{"save", "--port", "/dev/null"};
    const QStringList load{"load", "--port", "/dev/null", "--out", "out"};
    QTest::newRow("nothing") << QStringList{} << "missing command";
    QTest::newRow("unknown command") << QStringList{"frobnicate", "--port", "x"} << "unknown command 'frobnicate'";
    QTest::newRow("missing --port") << QStringList{"save", "--generate", "3"} << "missing --port";
    QTest::newRow("--port without value") << QStringList{"save", "--generate", "3", "--port"} << "Missing value after '--port'";
    QTest::newRow("--port and --pty") << save + QStringList{"--generate", "3", "--pty", "line"} << "--port and --pty exclude each other";
    QTest::newRow("--pty without value") << QStringList{"save", "--generate", "3", "--pty"} << "Missing value after '--pty'";
    QTest::newRow("--wait-open without --pty") << save + QStringList{"--generate", "3", "--wait-open", "100"} << "--wait-open goes with --pty";
    QTest::newRow("--wait-open not a number")
        << QStringList{"load", "--pty", "line", "--out", "out", "--wait-open", "soon", "1A370B05.01"} << "--wait-open: 'soon' is not a number";
    QTest::newRow("unknown option") << save + QStringList{"--generate", "3", "--bogus"} << "Unknown option 'bogus'";
    QTest::newRow("bad number") << save + QStringList{"--generate", "abc"} << "--generate: 'abc' is not a number";
    QTest::newRow("number out of range") << save + QStringList{"--generate", "0"} << "--generate: 0 is outside";
    QTest::newRow("bad parity letter") << save + QStringList{"--generate", "3", "--parity", "X"} << "--parity: 'X'";
    QTest::newRow("baud not in the set") << save + QStringList{"--generate", "3", "--baud", "57600"} << "--baud: '57600'";
    QTest::newRow("data bits") << save + QStringList{"--generate", "3", "--data-bits", "9"} << "--data-bits: '9'";
    QTest::newRow("stop bits") << save + QStringList{"--generate", "3", "--stop-bits", "3"} << "--stop-bits: '3'";
    QTest::newRow("line model unknown") << save + QStringList{"--generate", "3", "--line", "serial"}
                                        << "--line: 'serial' is not whole, usb, uart or anycut";
    QTest::newRow("line model in capitals") << load + QStringList{"--line", "USB", "1A370B05.01"} << "--line: 'USB'";
    QTest::newRow("latency without usb") << save + QStringList{"--generate", "3", "--line", "uart", "--latency", "5"}
                                         << "--latency goes with --line usb";
    QTest::newRow("latency 0") << save + QStringList{"--generate", "3", "--line", "usb", "--latency", "0"}
                               << "--latency: 0 is outside 1..255";
    QTest::newRow("line seed on a whole line") << save + QStringList{"--generate", "3", "--line-seed", "4"}
                                               << "--line-seed goes with --line uart or --line anycut";
    QTest::newRow("wake-repeat 0") << save + QStringList{"--generate", "3", "--wake-repeat", "0"} << "--wake-repeat: 0 is outside";
    QTest::newRow("answer timeout") << save + QStringList{"--generate", "3", "--answer-timeout", "-5"} << "--answer-timeout";
    QTest::newRow("save without files") << save << "either --dir or --generate";
    QTest::newRow("save with both") << save + QStringList{"--dir", "d", "--generate", "3"} << "either --dir or --generate";
    QTest::newRow("seed without generate") << save + QStringList{"--dir", "d", "--seed", "3"} << "--seed goes with --generate";
    QTest::newRow("end-wait on save") << save + QStringList{"--generate", "3", "--end-wait", "5"} << "--end-wait is not an option of save";
    QTest::newRow("names on save") << save + QStringList{"--generate", "3", "1A370B05.01"} << "save takes no file names";
    QTest::newRow("silent after a missing frame")
        << save + QStringList{"--generate", "1", "--seed", "5", "--silent-after", "99"} << "--silent-after 99: the files hold only";
    QTest::newRow("silent after a file's last frame")
        << save + QStringList{"--generate", "3", "--seed", "1", "--silent-after", QString::number(firstLastFrame(3, 1))}
        << "so the PC arms no time-out after it";
    QTest::newRow("dir without data files") << save + QStringList{"--dir", tempPath("empty")} << "holds no data files";
    QTest::newRow("load without --out") << QStringList{"load", "--port", "x", "1A370B05.01"} << "load needs --out";
    QTest::newRow("load without names") << load << "at least one data file name";
    QTest::newRow("load with a bad name") << load + QStringList{"1A37.01"} << "'1A37.01' is not a data file name";
    QTest::newRow("load with a path as name") << load + QStringList{"../1A370B05.01"} << "is not a data file name";
    QTest::newRow("generate on load") << load + QStringList{"--generate", "2", "1A370B05.01"} << "--generate is not an option of load";
}

void TestDeviceCommandLine::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    DeviceSimulator device;
    QVERIFY(device.run(arguments, 10000));
    QCOMPARE(device.status(), 2);
    const QString firstLine = device.errors().section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.startsWith("norvane-device: ") && firstLine.contains(message), device.transcript());
    QVERIFY(device.out().isEmpty());
}

void TestDeviceCommandLine::portCannotBeOpened_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("port");
    QTest::newRow("no such device") << QStringList{"save", "--generate", "2"} << "/dev/norvane-no-such-tty";
    QTest::newRow("not a serial device") << QStringList{"save", "--generate", "2"} << tempPath("plain-file");
    QTest::newRow("load, no such device")
        << QStringList{"load", "--out", tempPath("loaded"), "1A370B05.01"} << "/dev/norvane-no-such-tty";
}

void TestDeviceCommandLine::portCannotBeOpened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, port);
    DeviceSimulator device;
    QVERIFY(device.run(arguments + QStringList{"--port", port}, 10000));
    QCOMPARE(device.status(), 3);
    QVERIFY2(device.errors().startsWith(QStringLiteral("norvane-device: cannot open port %1: ").arg(port)),
             device.transcript());
    QCOMPARE(device.errors().count(QLatin1Char('\n')), 1);
}

void TestDeviceCommandLine::portInUse()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    QSerialPort holder;
    holder.setPortName(pty.slavePath());
    QVERIFY(holder.open(QIODevice::ReadWrite));
    DeviceSimulator device;
    QVERIFY(device.run({"save", "--generate", "1", "--port", pty.slavePath()}, 10000));
    QCOMPARE(device.status(), 3);
    QVERIFY2(device.errors().contains("cannot open port"), device.transcript());
}

void TestDeviceCommandLine::outputFolderCannotBeCreated()
{
    const QString out = tempPath("plain-file/below");
    DeviceSimulator save;
    QVERIFY(save.run({"save", "--generate", "1", "--port", "/dev/norvane-no-such-tty", "--out", out}, 10000));
    QCOMPARE(save.status(), 6);
    QVERIFY2(save.errors().startsWith("norvane-device: cannot create folder"), save.transcript());
    DeviceSimulator load;
    QVERIFY(load.run({"load", "--port", "/dev/norvane-no-such-tty", "--out", out, "1A370B05.01"}, 10000));
    QCOMPARE(load.status(), 6);
}

void TestDeviceCommandLine::help()
{
    DeviceSimulator device;
    QVERIFY(device.run({"--help"}, 10000));
    QCOMPARE(device.status(), 0);
    QVERIFY(device.out().contains("Exit status"));
    for (const char *option : {"--port", "--pty", "--wait-open", "--baud", "--line", "--latency", "--line-seed",
                               "--stray-byte", "--wake-repeat", "--silent-after", "--end-wait", "--answer-timeout"})
        QVERIFY2(device.out().contains(QLatin1String(option)), option);
}

QTEST_GUILESS_MAIN(TestDeviceCommandLine)
#include "tst_device_command_line.moc"
