// The whole program against the device simulator where the line pauses
// inside messages, and against a device that loses a byte and repeats the
// message, ends its files with six-byte messages of another length field, or
// looks for its next file before sending the next header. Every file is
// stored, and sent back, byte for byte. Built twice so that the slow lines
// (1200 and 2400 baud) and the fast one run side by side (SLOW_LINES).
#include "SessionRun.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramUnderTest.h"

#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <random>
#include <utility>

using norvane::device::DeviceFile;
using norvane::device::RecordFileKind;
using norvane::device::buildFrame;
using norvane::device::generateFiles;
using norvane::device::pluRecordBody;
using norvane::device::sixByteMessage;
using norvane::test::ProgramUnderTest;
using norvane::test::readButton;
using norvane::test::statusLog;
using norvane::test::writeButton;

Q_DECLARE_METATYPE(QList<norvane::device::DeviceFile>)

namespace {

constexpr bool SlowLines = SLOW_LINES;

enum Direction { Read = 1, Write = 2, ReadThenWrite = Read | Write };

// Every byte value, control bytes too.
QByteArray bodyBytes(int count, quint32 seed)
{
    std::mt19937 rng(seed);
    QByteArray bytes(count, '\0');
    for (char &b : bytes)
        b = char(rng());
    return bytes;
}

// Three files a slow line carries in seconds: one short ETX frame, a record
// frame ended by a six-byte message, a lone six-byte message.
QList<DeviceFile> smallFiles()
{
    return {
        {{0x1A, 0x12, 0x01, 0x0B, 0x05}, {buildFrame(bodyBytes(25, 1), true)}},
        {{0x2B, RecordFileKind, 0x01, 0x0C, 0x06},
         {buildFrame(pluRecordBody(4711, bodyBytes(31, 2)), false), sixByteMessage('\x03')}},
        {{0x3C, 0x44, 0x02, 0x0D, 0x07}, {sixByteMessage('\x10')}},
    };
}

// A file whose first frame fills its slot, then a short one; the device
// sends them in name order.
QList<DeviceFile> fullFirstFrame()
{
    return {
        {{0x0D, 0x21, 0x01, 0x0E, 0x08}, {buildFrame(bodyBytes(507, 3), false), buildFrame(bodyBytes(15, 4), true)}},
        smallFiles().constFirst(),
    };
}

QString noiseLine(int count)
{
    return QStringLiteral("Odrzucono nieoczekiwane dane: %1 B").arg(count);
}

// For the record of a failing run: what each file came to beside what it
// should be.
void reportFolder(const QString &expectedFolder, const QString &workingFolder)
{
    const QMap<QString, QByteArray> expected = folderContents(expectedFolder);
    const QMap<QString, QByteArray> got = folderContents(workingFolder);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString state = !got.contains(it.key()) ? QStringLiteral("missing")
            : got.value(it.key()) == it.value()      ? QStringLiteral("the same")
                                                     : QStringLiteral("%1 B, differs").arg(got.value(it.key()).size());
        qInfo().noquote() << QStringLiteral("%1: %2 B expected, %3").arg(it.key()).arg(it.value().size()).arg(state);
    }
    for (auto it = got.cbegin(); it != got.cend(); ++it) {
        if (!expected.contains(it.key()))
            qInfo().noquote() << QStringLiteral("%1: %2 B, not expected").arg(it.key()).arg(it.value().size());
    }
}

void reportRun(const ProgramUnderTest &program, const DeviceSimulator &device)
{
    qInfo().noquote() << device.readableSummary().join(QLatin1Char('\n'));
    const QStringList summary = device.out().split(QLatin1Char('\n')).filter(QStringLiteral("summary: "));
    qInfo().noquote() << summary.join(QLatin1Char('\n'));
    if (device.status() != 0)
        qInfo().noquote() << device.errors().trimmed();
    qInfo().noquote() << "status log:" << statusLog(program.mainWindow)->lines().join(QStringLiteral(" | "));
}

} // namespace

class TestEndToEndPauses : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void session_data();
    void session();
};

void TestEndToEndPauses::initTestCase()
{
    norvane::test::setUpApplicationAsProgram();
}

void TestEndToEndPauses::session_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<QList<DeviceFile>>("files");
    QTest::addColumn<QStringList>("line");        // for both directions
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("saveOptions"); // the device's faults, read session
    QTest::addColumn<QStringList>("loadOptions"); // write session
    QTest::addColumn<int>("resends");             // read: messages the device sends again
    QTest::addColumn<int>("naks");                // read: -1 where a NAK may come or not
    QTest::addColumn<QStringList>("noise");       // read: status lines after the first file's
    QTest::addColumn<int>("slowestAnswerMs");     // read: the longest turnaround is at least this

    if (SlowLines) {
        // A UART at these speeds hands a message over in pieces up to 18
        // character times apart; a read and then a write of the same files.
        // Both line seeds cut the first file header after its first byte.
        for (const auto &[baud, seed] : {std::pair{1200, 16}, std::pair{2400, 24}}) {
            QTest::addRow("pauses of 18 characters, %d baud 8E1, read and write", baud)
                << baud << smallFiles()
                << QStringList{"--baud", QString::number(baud), "--line", "pauses:18c", "--line-seed",
                               QString::number(seed)}
                << int(ReadThenWrite) << QStringList{} << QStringList{} << 0 << 0 << QStringList{} << 0;
        }
        return;
    }
    // Every frame, header and wake-up block pauses 300 ms after its byte 6:
    // the frame heads are not six-byte messages, one ACK a frame.
    QTest::newRow("pause after byte 6, 20 files, 19200 baud, read")
        << 19200 << generateFiles(20, 1806) << QStringList{"--pause-after", "6:300"} << int(Read) << QStringList{}
        << QStringList{} << 0 << 0 << QStringList{} << 0;
    // Stored whole and answered once the frame-head wait (500 ms by
    // default) has shown that no frame follows the six bytes.
    QTest::newRow("six-byte messages with length field 99, 19200 baud, read and write")
        << 19200 << generateFiles(5, 99) << QStringList{} << int(ReadThenWrite) << QStringList{"--six-length", "99"}
        << QStringList{} << 0 << 0 << QStringList{} << 500;
    // Byte 301 of the first frame (message 3 after the wake-up block and
    // the header) never comes; the device repeats the frame a second later,
    // byte by byte, and line seed 57 hands the repeat's first byte over
    // alone. The 511 bytes held are dropped before the repeat begins.
    QTest::newRow("a lost byte in a first frame, repeated, 19200 baud UART, read")
        << 19200 << fullFirstFrame() << QStringList{"--line", "uart", "--line-seed", "57"} << int(Read)
        << QStringList{"--lose-byte", "3:301"} << QStringList{} << 1 << -1 << QStringList{noiseLine(511)} << 0;
    QTest::newRow("800 ms before the header after a last chunk, 19200 baud, write")
        << 19200 << generateFiles(5, 800) << QStringList{} << int(Write) << QStringList{}
        << QStringList{"--header-wait", "800"} << 0 << 0 << QStringList{} << 0;
}

void TestEndToEndPauses::session()
{
    QFETCH(int, baud);
    QFETCH(QList<DeviceFile>, files);
    QFETCH(QStringList, line);
    QFETCH(int, direction);
    QFETCH(QStringList, saveOptions);
    QFETCH(QStringList, loadOptions);
    QFETCH(int, resends);
    QFETCH(int, naks);
    QFETCH(QStringList, noise);
    QFETCH(int, slowestAnswerMs);
    QTemporaryDir working;
    QTemporaryDir side;
    QVERIFY(working.isValid() && side.isValid());
    const QString link = side.filePath("line");
    const QString expected = side.filePath("expected");
    norvane::test::writeSettings(norvane::test::standardSettings(working.path(), {{"COM1", link}}, baud));
    ProgramUnderTest program;
    // The device sends the files of its folder in name order.
    QStringList names = namesOf(files);
    names.sort();
    QString error;
    QVERIFY2(norvane::device::writeDataFiles(side.filePath("source"), files, &error), qPrintable(error));
    // Slow lines take their true time: room for it, and a bound all the same.
    const int timeoutMs = 120000;

    if (direction & Read) {
        DeviceSimulator save;
        runSession(program, save, link, readButton(program.mainWindow), "save",
                   QStringList{"--dir", side.filePath("source"), "--out", expected} + line + saveOptions, timeoutMs);
        reportRun(program, save);
        reportFolder(expected, working.path());
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(save.status() == 0, save.transcript());
        QCOMPARE(save.summary().value("files"), QString::number(names.size()));
        QCOMPARE(save.summary().value("resends"), QString::number(resends));
        if (naks >= 0)
            QCOMPARE(save.summary().value("naks"), QString::number(naks));
        QCOMPARE(save.summary().value("wakeups"), QStringLiteral("1"));
        QStringList lines = prefixed("Zapis do pliku ", names);
        for (qsizetype i = 0; i < noise.size(); ++i)
            lines.insert(1 + i, noise[i]);
        QCOMPARE(withoutEndLines(statusLog(program.mainWindow)->lines()), lines + endOfSession(ReadEnd));
        QCOMPARE(folderContents(working.path()), folderContents(expected));
        const qint64 slowestUs = save.summary().value("max_us").toLongLong();
        QVERIFY2(slowestUs >= qint64(slowestAnswerMs) * 1000,
                 qPrintable(QStringLiteral("the slowest answer took %1 us").arg(slowestUs)));
        resetProgram(program);
    } else {
        QVERIFY2(norvane::device::writeDataFiles(working.path(), files, &error), qPrintable(error));
        QVERIFY2(norvane::device::writeDataFiles(expected, files, &error), qPrintable(error));
    }

    if (direction & Write) {
        DeviceSimulator load;
        runSession(program, load, link, writeButton(program.mainWindow), "load",
                   QStringList{"--out", side.filePath("received")} + line + loadOptions + names, timeoutMs);
        reportRun(program, load);
        if (QTest::currentTestFailed())
            return;
        NORVANE_CHECK(
            verifyLoaded(program, load, names, 1, side.filePath("received"), expected, working.path()));
    }
}

QTEST_MAIN(TestEndToEndPauses)
#include "tst_e2e_pauses.moc"
