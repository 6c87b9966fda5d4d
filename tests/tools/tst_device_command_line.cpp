/*
 * Runs the norvane-device executable with command lines that it must refuse or that name a port or
 * folder it cannot use, and checks its exit status and the text it reports. The statuses tell the
 * stages apart: 2 for bad arguments, 3 for a port that does not open, 6 for an output folder that
 * cannot be made, 0 for help. One test, linesAndFaults, starts no process and instead calls the
 * command line parser directly to compare the options it returns. Qt Test runs each _data slot
 * before the test of the same name to fill its table of rows. The temporary folder is shared by
 * the slots, and initTestCase must fill it before any row that refers to it is used.
 */
#include "tests/support/DevicePty.h"

#include "tests/support/DeviceSimulator.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/DeviceOptions.h"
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
    // Declared outside both loops, so the count runs on from one file to the next instead of
    // starting again at 1.
    int frames = 0;
    for (const norvane::device::DeviceFile &file : norvane::device::generateFiles(count, seed)) {
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            // Six-byte messages do not count as frames. One in last place also ends its file
            // without a return, and the search goes on in the next file. For example, a first file
            // of six-byte message, frame, frame gives 2, while frame, six-byte message gives
            // nothing and the count stays at 1 for the next file.
            if (norvane::device::isSixByteMessage(file.messages[j]))
                continue;
            ++frames;
            if (j == file.messages.size() - 1)
                return frames;
        }
    }
    // Frames count from 1, so 0 stands for no file ending in a counted frame.
    return 0;
}

} // namespace

// The norvane-device executable's answers to command lines it cannot run.
class TestDeviceCommandLine : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot once before the others and runs none of them if it fails.
    void initTestCase();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void linesAndFaults_data();
    void linesAndFaults();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void portInUse();
    void outputFolderCannotBeCreated();
    void help();

private:
    // Only joins the path: nothing is created, and nothing checks that the name exists.
    QString tempPath(const QString &name) const { return m_temp.filePath(name); }

    // The folder is made with the test object and removed with all it holds when that object goes.
    QTemporaryDir m_temp;
};

// Prepares two entries the later rows rely on: "empty", a folder with no data files, and
// "plain-file", a regular file used both as a port that is no serial device and as a parent below
// which no folder can be made.
void TestDeviceCommandLine::initTestCase()
{
    QVERIFY(m_temp.isValid());
    QVERIFY(QDir(m_temp.path()).mkdir("empty"));
    QFile plain(tempPath("plain-file"));
    // Opening for writing is what creates the file; it stays empty and is closed when the QFile
    // goes out of scope.
    QVERIFY(plain.open(QIODevice::WriteOnly));
}

// Each row holds the arguments and a piece of the first error line they must cause. As only a
// piece is compared, some rows leave out the end of the message, such as the bounds of a range.
void TestDeviceCommandLine::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // Both beginnings are incomplete on purpose: save still needs --dir or --generate, and load
    // needs a file name. A row adds these so that its own fault is the one left to report.
    const QStringList save{"save", "--port", "/dev/null"};
    const QStringList load{"load", "--port", "/dev/null", "--out", "out"};
    QTest::newRow("nothing") << QStringList{} << "missing command";
    QTest::newRow("unknown command") << QStringList{"frobnicate", "--port", "x"} << "unknown command 'frobnicate'";
    QTest::newRow("missing --port") << QStringList{"save", "--generate", "3"} << "missing --port";
    QTest::newRow("--port without value") << QStringList{"save", "--generate", "3", "--port"} << "Missing value after '--port'";
    QTest::newRow("--port and --pty") << save + QStringList{"--generate", "3", "--pty", "line"} << "--port and --pty exclude each other";
    QTest::newRow("--pty without value") << QStringList{"save", "--generate", "3", "--pty"} << "Missing value after '--pty'";
    QTest::newRow("--wait-open without --pty") << save + QStringList{"--generate", "3", "--wait-open", "100"} << "--wait-open goes with --pty";
    // --pty is given here, so the pairing rule of the row before is met and only the value is at
    // fault.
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
                                        << "--line: 'serial' is not whole, usb, uart, anycut or pauses:RANGE";
    QTest::newRow("line model in capitals") << load + QStringList{"--line", "USB", "1A370B05.01"} << "--line: 'USB'";
    QTest::newRow("latency without usb") << save + QStringList{"--generate", "3", "--line", "uart", "--latency", "5"}
                                         << "--latency goes with --line usb";
    QTest::newRow("latency 0") << save + QStringList{"--generate", "3", "--line", "usb", "--latency", "0"}
                               << "--latency: 0 is outside 1..255";
    // Without --line the line is whole, as the row "none" of linesAndFaults expects, and a whole
    // line takes no seed.
    QTest::newRow("line seed on a whole line") << save + QStringList{"--generate", "3", "--line-seed", "4"}
                                               << "--line-seed goes with --line uart, anycut or pauses:RANGE";
    QTest::newRow("pauses without a range") << save + QStringList{"--generate", "3", "--line", "pauses:"}
                                            << "--line: pauses '' is not MS, LOW-HIGH, Nc or LOWc-HIGHc";
    QTest::newRow("pauses from more to less") << save + QStringList{"--generate", "3", "--line", "pauses:190-150"}
                                              << "--line: pauses '190-150' run from more to less";
    // The c belongs to each bound by itself, so 17c-180 reads as 17 character times up to 180 ms
    // and has no common unit.
    QTest::newRow("pauses in mixed units") << save + QStringList{"--generate", "3", "--line", "pauses:17c-180"}
                                           << "mixes milliseconds and character times";
    QTest::newRow("pauses of 0 ms") << save + QStringList{"--generate", "3", "--line", "pauses:0-10"}
                                    << "--line: pause 0 is outside 1..2000";
    // The upper limit depends on the unit: 201 is too much in character times, while 300 without
    // the c is accepted as milliseconds in linesAndFaults.
    QTest::newRow("pauses of 201 characters") << save + QStringList{"--generate", "3", "--line", "pauses:201c"}
                                              << "--line: pause 201 is outside 1..200";
    QTest::newRow("pauses with three bounds") << save + QStringList{"--generate", "3", "--line", "pauses:1-2-3"}
                                              << "is not MS, LOW-HIGH, Nc or LOWc-HIGHc";
    QTest::newRow("pause after without its time") << save + QStringList{"--generate", "3", "--pause-after", "6"}
                                                  << "--pause-after: '6' is not BYTE:MS";
    // The limit is one less than the 512 that --lose-byte allows: the last byte of a 512-byte
    // message can be lost, but a pause after it would have no byte left to hold back.
    QTest::newRow("pause after byte 512") << save + QStringList{"--generate", "3", "--pause-after", "512:300"}
                                          << "--pause-after: byte 512 is outside 1..511";
    QTest::newRow("pause after, no number") << save + QStringList{"--generate", "3", "--pause-after", "6:long"}
                                            << "--pause-after: pause 'long' is not a number";
    // Messages count from 1 over the session and the wake-up block is the first, so 2, the first
    // file's header, is the lowest number allowed.
    QTest::newRow("lose byte of the wake-up block") << save + QStringList{"--generate", "3", "--lose-byte", "1:5"}
                                                    << "--lose-byte: message 1 is outside 2..";
    QTest::newRow("lose byte, four parts") << save + QStringList{"--generate", "3", "--lose-byte", "3:5:100:1"}
                                           << "--lose-byte: '3:5:100:1' is not MSG:BYTE or MSG:BYTE:WAITMS";
    QTest::newRow("lose byte 0") << save + QStringList{"--generate", "3", "--lose-byte", "3:0"}
                                 << "--lose-byte: byte 0 is outside 1..512";
    // The number is in range by itself; it is refused because the session is shorter than 40
    // messages. That depends on the files, so the row fixes both their count and the seed.
    QTest::newRow("lose byte after the last message")
        << save + QStringList{"--generate", "1", "--seed", "5", "--lose-byte", "40:1"}
        << "--lose-byte 40:1: the session has only";
    // Byte 9 lies within the general 1..512, but message 2 is a file header and does not reach
    // that far.
    QTest::newRow("lose byte 9 of a file header") << save + QStringList{"--generate", "1", "--lose-byte", "2:9"}
                                                  << "--lose-byte 2:9: message 2 is the file header of";
    QTest::newRow("lose byte on load") << load + QStringList{"--lose-byte", "3:5", "1A370B05.01"}
                                       << "--lose-byte is not an option of load";
    QTest::newRow("six length above the field") << save + QStringList{"--generate", "3", "--six-length", "25600"}
                                                << "--six-length: 25600 is outside 0..25599";
    QTest::newRow("six length on load") << load + QStringList{"--six-length", "99", "1A370B05.01"}
                                        << "--six-length is not an option of load";
    QTest::newRow("header wait on save") << save + QStringList{"--generate", "3", "--header-wait", "800"}
                                         << "--header-wait is not an option of save";
    QTest::newRow("header wait 0") << load + QStringList{"--header-wait", "0", "1A370B05.01"}
                                   << "--header-wait: 0 is outside 1..600000";
    // --pause-after leaves the line kind at whole, so it does not make a line seed acceptable.
    QTest::newRow("line seed with pause after only")
        << save + QStringList{"--generate", "3", "--pause-after", "6:300", "--line-seed", "4"}
        << "--line-seed goes with --line uart, anycut or pauses:RANGE";
    QTest::newRow("wake-repeat 0") << save + QStringList{"--generate", "3", "--wake-repeat", "0"} << "--wake-repeat: 0 is outside";
    // The expected piece is just the option's name, so the row does not settle the wording used to
    // refuse -5.
    QTest::newRow("answer timeout") << save + QStringList{"--generate", "3", "--answer-timeout", "-5"} << "--answer-timeout";
    QTest::newRow("save without files") << save << "either --dir or --generate";
    QTest::newRow("save with both") << save + QStringList{"--dir", "d", "--generate", "3"} << "either --dir or --generate";
    QTest::newRow("seed without generate") << save + QStringList{"--dir", "d", "--seed", "3"} << "--seed goes with --generate";
    QTest::newRow("end-wait on save") << save + QStringList{"--generate", "3", "--end-wait", "5"} << "--end-wait is not an option of save";
    QTest::newRow("names on save") << save + QStringList{"--generate", "3", "1A370B05.01"} << "save takes no file names";
    QTest::newRow("silent after a missing frame")
        << save + QStringList{"--generate", "1", "--seed", "5", "--silent-after", "99"} << "--silent-after 99: the files hold only";
    // The frame number has to be worked out from the same count and seed as the arguments, 3 and
    // 1; with others it could fall on a frame inside a file and the refusal would not come.
    QTest::newRow("silent after a file's last frame")
        << save + QStringList{"--generate", "3", "--seed", "1", "--silent-after", QString::number(firstLastFrame(3, 1))}
        << "so the PC arms no time-out after it";
    QTest::newRow("dir without data files") << save + QStringList{"--dir", tempPath("empty")} << "holds no data files";
    // Written out in full because the shared load beginning already contains --out.
    QTest::newRow("load without --out") << QStringList{"load", "--port", "x", "1A370B05.01"} << "load needs --out";
    QTest::newRow("load without names") << load << "at least one data file name";
    QTest::newRow("load with a bad name") << load + QStringList{"1A37.01"} << "'1A37.01' is not a data file name";
    // The part after the slash would pass as a name, as other rows use it; the path in front is
    // what gets it refused.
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
    // Only the first line is compared, so the device may print more after it.
    const QString firstLine = device.errors().section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(firstLine.startsWith("norvane-device: ") && firstLine.contains(message), device.transcript());
    // A refusal belongs on the error output alone; the normal output has to stay empty.
    QVERIFY(device.out().isEmpty());
}

// Lets the enum be used as a test data column. The macro has to stand outside any namespace and
// before addColumn first uses the type.
Q_DECLARE_METATYPE(norvane::device::LineKind)

void TestDeviceCommandLine::linesAndFaults_data()
{
    using norvane::device::LineKind;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<LineKind>("kind");
    QTest::addColumn<QList<int>>("pauses");     // low, high, 1 for character times
    QTest::addColumn<QList<int>>("pauseAfter"); // byte, ms
    QTest::addColumn<QList<int>>("lostByte");   // message, byte, wait ms
    QTest::addColumn<int>("sixLength");         // -1: unchanged
    QTest::addColumn<int>("headerWaitMs");
    const QStringList save{"save", "--port", "/dev/null", "--generate", "3"};
    const QStringList load{"load", "--port", "/dev/null", "--out", "out", "1A370B05.01"};
    const QList<int> noPauses{0, 0, 0};
    const QList<int> noPause{0, 0};
    // The wait is 1000 ms even when no byte is lost. Message 0 and byte 0 mean no loss, as both
    // lie outside the ranges the option accepts.
    const QList<int> noLoss{0, 0, 1000};
    QTest::newRow("none") << save << LineKind::Whole << noPauses << noPause << noLoss << -1 << 0;
    QTest::newRow("pauses in ms") << save + QStringList{"--line", "pauses:150-190", "--line-seed", "9"}
                                  << LineKind::Pauses << QList<int>{150, 190, 0} << noPause << noLoss << -1 << 0;
    // A single length fills both bounds, so 300 becomes 300 to 300.
    QTest::newRow("pauses of one length") << save + QStringList{"--line", "pauses:300"} << LineKind::Pauses
                                          << QList<int>{300, 300, 0} << noPause << noLoss << -1 << 0;
    // The bounds stay in character times, 18 and 18 with the flag at 1; the speed given does not
    // turn them into milliseconds.
    QTest::newRow("pauses in characters") << load + QStringList{"--line", "pauses:18c", "--baud", "1200"}
                                          << LineKind::Pauses << QList<int>{18, 18, 1} << noPause << noLoss << -1 << 0;
    QTest::newRow("pauses from 17 to 18 characters") << save + QStringList{"--line", "pauses:17c-18c"}
                                                     << LineKind::Pauses << QList<int>{17, 18, 1} << noPause << noLoss
                                                     << -1 << 0;
    QTest::newRow("pause after byte 6") << save + QStringList{"--pause-after", "6:300"} << LineKind::Whole << noPauses
                                        << QList<int>{6, 300} << noLoss << -1 << 0;
    QTest::newRow("pause after on a usb line")
        << load + QStringList{"--line", "usb", "--pause-after", "1:20"} << LineKind::Usb << noPauses
        << QList<int>{1, 20} << noLoss << -1 << 0;
    QTest::newRow("lost byte, default wait") << save + QStringList{"--lose-byte", "3:301"} << LineKind::Whole
                                             << noPauses << noPause << QList<int>{3, 301, 1000} << -1 << 0;
    QTest::newRow("lost byte, own wait") << save + QStringList{"--lose-byte", "2:1:250"} << LineKind::Whole
                                         << noPauses << noPause << QList<int>{2, 1, 250} << -1 << 0;
    QTest::newRow("six length 99") << save + QStringList{"--six-length", "99"} << LineKind::Whole << noPauses
                                   << noPause << noLoss << 99 << 0;
    // 0 is a real setting and has to be told apart from an option not given, which the table
    // writes as -1.
    QTest::newRow("six length 0") << save + QStringList{"--six-length", "0"} << LineKind::Whole << noPauses
                                  << noPause << noLoss << 0 << 0;
    QTest::newRow("header wait") << load + QStringList{"--header-wait", "800"} << LineKind::Whole << noPauses
                                 << noPause << noLoss << -1 << 800;
}

// What the command line makes of the options that shape the line and the
// device's faults.
void TestDeviceCommandLine::linesAndFaults()
{
    QFETCH(QStringList, arguments);
    QFETCH(norvane::device::LineKind, kind);
    QFETCH(QList<int>, pauses);
    QFETCH(QList<int>, pauseAfter);
    QFETCH(QList<int>, lostByte);
    QFETCH(int, sixLength);
    QFETCH(int, headerWaitMs);
    // The parser expects the program's name as the first argument, as a process receives it, so it
    // is put in front of the row's arguments.
    const norvane::device::ParsedCommandLine parsed =
        norvane::device::parseCommandLine(QStringList{"norvane-device"} + arguments);
    // Has to come before the options are dereferenced: on failure it leaves the test and shows the
    // parser's error.
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const norvane::device::DeviceOptions &options = *parsed.options;
    const norvane::device::LineModelOptions &model = options.link.model;
    QCOMPARE(model.kind, kind);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE((QList<int>{model.pauses.low, model.pauses.high, model.pauses.characterTimes ? 1 : 0}), pauses);
    QCOMPARE((QList<int>{model.pauseAfterByte, int(model.pauseAfter.count())}), pauseAfter);
    QCOMPARE((QList<int>{options.lostByte.message, options.lostByte.byte, int(options.lostByte.wait.count())}),
             lostByte);
    // -1 cannot clash with a given value, since the option takes 0..25599.
    QCOMPARE(options.sixLength.value_or(-1), sixLength);
    QCOMPARE(int(options.headerWait.count()), headerWaitMs);
}

// The arguments are complete except for --port, which the test adds from its own column because
// the error must quote the same path.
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
    // The text is fixed up to the colon after the port; the reason that follows is left open.
    QVERIFY2(device.errors().startsWith(QStringLiteral("norvane-device: cannot open port %1: ").arg(port)),
             device.transcript());
    // Exactly one line break means the failure is reported in a single line, with no usage text
    // after it.
    QCOMPARE(device.errors().count(QLatin1Char('\n')), 1);
}

void TestDeviceCommandLine::portInUse()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    // QSerialPort opens a port for exclusive access, so the device fails on the same path while
    // this object holds it. It has to stay open until the device has ended.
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
    // The parent of this path is a regular file, so the folder cannot be made.
    const QString out = tempPath("plain-file/below");
    DeviceSimulator save;
    // The port cannot be opened either. Getting 6 and not 3 shows that the folder is dealt with
    // before the port, and the load run below checks the same order.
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
    // The option's name doubles as the failure message, so a failed run tells which one the help
    // text lacks.
    for (const char *option : {"--port", "--pty", "--wait-open", "--baud", "--line", "--latency", "--line-seed",
                               "pauses:RANGE", "--pause-after", "--stray-byte", "--wake-repeat", "--silent-after",
                               "--lose-byte", "--six-length", "--end-wait", "--header-wait", "--answer-timeout"})
        QVERIFY2(device.out().contains(QLatin1String(option)), option);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included after
// the class because Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(TestDeviceCommandLine)
#include "tst_device_command_line.moc"
