#include "ScriptedPc.h"

#include "tests/support/DevicePty.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <random>

using norvane::test::DevicePty;

namespace {

QByteArray randomContent(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray bytes(size, '\0');
    for (char &b : bytes)
        b = char(rng());
    return bytes;
}

} // namespace

// norvane-device against a scripted PC on a pseudo-terminal, in both
// directions: what the PC stores or serves arrives byte for byte.
class TestDeviceEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void save_data();
    void save();
    void saveFromAFolder();
    void silentDeviceWatchesThePcTimeOut_data();
    void silentDeviceWatchesThePcTimeOut();
    void load_data();
    void load();
    void wrongHeaderReply();
    void pcActingOnPartOfAMessage();
    void noAnswer_data();
    void noAnswer();
    void lostByteIsRepeated_data();
    void lostByteIsRepeated();
    void headerWaitAfterALastChunk();

private:
    // Starts the device on the pseudo-terminal, quietly, with the command
    // that leads the arguments, for the test to play the PC byte by byte.
    void startDevice(const QStringList &arguments);
    // Runs the device on the pseudo-terminal, quietly, with the command that
    // leads the arguments.
    const DeviceSimulator &runDevice(const QStringList &arguments);
    // line_us counts every byte both ways at the character time, the device's
    // own waits and the hand-over delays of the line model in arguments.
    static void checkLineTime(const DeviceSimulator &run, const QStringList &arguments, int deviceWaitsMs);
    // The folder the scripted PC stores into or serves from.
    QString pcFolder() const { return m_dir->filePath("pc"); }
    // A scripted PC that stores what the device saves into pcFolder(); none
    // when that folder cannot be made.
    std::unique_ptr<ScriptedPc> storingPc() const;

    // Each run gets a pseudo-terminal pair and a working folder of its own.
    std::unique_ptr<DevicePty> m_pty;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DeviceSimulator> m_device;
};

void TestDeviceEndToEnd::init()
{
    m_pty = std::make_unique<DevicePty>(DevicePty::Slave::Held);
    QVERIFY(m_pty->isValid());
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDeviceEndToEnd::cleanup()
{
    m_device.reset();
    m_pty.reset();
    m_dir.reset();
}

std::unique_ptr<ScriptedPc> TestDeviceEndToEnd::storingPc() const
{
    if (!QDir().mkpath(pcFolder()))
        return nullptr;
    return std::make_unique<ScriptedPc>(m_pty->masterFd(), ScriptedPc::Mode::Read, pcFolder());
}

void TestDeviceEndToEnd::startDevice(const QStringList &arguments)
{
    m_device = std::make_unique<DeviceSimulator>();
    m_device->start(QStringList{arguments.first(), "--port", m_pty->slavePath(), "--quiet", "--answer-timeout", "5000"}
                    + arguments.mid(1));
}

const DeviceSimulator &TestDeviceEndToEnd::runDevice(const QStringList &arguments)
{
    m_device = std::make_unique<DeviceSimulator>();
    // A device that does not end within the time is killed: its status tells.
    m_device->run(QStringList{arguments.first(), "--port", m_pty->slavePath(), "--quiet", "--answer-timeout", "5000"}
                      + arguments.mid(1),
                  30000);
    return *m_device;
}

void TestDeviceEndToEnd::checkLineTime(const DeviceSimulator &run, const QStringList &arguments, int deviceWaitsMs)
{
    const auto option = [&](const char *name, int otherwise) {
        const qsizetype at = arguments.indexOf(QLatin1String(name));
        return at < 0 ? otherwise : arguments.at(at + 1).toInt();
    };
    const qsizetype modelAt = arguments.indexOf("--line");
    const QString model = modelAt < 0 ? QStringLiteral("whole") : arguments.at(modelAt + 1);
    // A character of 8E1 (11 bits) at the speeds the runs use.
    const QMap<int, qint64> characterNs{{19200, 572916}, {38400, 286458}};
    const int baud = option("--baud", 19200);
    QVERIFY2(characterNs.contains(baud), qPrintable(QStringLiteral("no character time for %1 baud").arg(baud)));
    const std::chrono::nanoseconds c(characterNs.value(baud));
    const auto us = [](std::chrono::nanoseconds t) { return std::chrono::duration_cast<std::chrono::microseconds>(t).count(); };
    const qint64 bytes =
        run.summary().value("bytes_sent").toLongLong() + run.summary().value("bytes_received").toLongLong();
    const std::chrono::nanoseconds least = c * bytes + std::chrono::milliseconds(deviceWaitsMs);
    // A model hands each transmission's end over at most this late.
    std::chrono::nanoseconds latest{0};
    if (model == QLatin1String("usb"))
        latest = std::chrono::milliseconds(option("--latency", 16));
    else if (model == QLatin1String("uart"))
        latest = 4 * c;
    const int transmissions = run.summary().value("messages").toInt() + run.summary().value("resends").toInt()
                              + run.summary().value("wakeups").toInt() - 1;
    const qint64 lineUs = run.summary().value("line_us").toLongLong();
    QVERIFY2(lineUs >= us(least) && lineUs <= us(least + transmissions * latest),
             qPrintable(QStringLiteral("line_us=%1, bytes and waits %2 us").arg(lineUs).arg(us(least))));
    // A paced session takes at least the time its line needs.
    if (model != QLatin1String("whole"))
        QVERIFY2(run.summary().value("elapsed_us").toLongLong() >= lineUs, qPrintable(run.out()));
}

void TestDeviceEndToEnd::save_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("lose");      // state-2 message the PC loses (0: none)
    QTest::addColumn<int>("nakBefore"); // state-2 message a NAK comes just before (0: none)
    QTest::addColumn<int>("resends");
    QTest::addColumn<int>("wakeUps");
    QTest::addColumn<int>("deviceWaitsMs"); // what line_us counts beyond the bytes and hand-overs
    QTest::newRow("generated") << QStringList{"--generate", "5", "--seed", "1"} << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("anycut") << QStringList{"--generate", "6", "--seed", "2", "--line", "anycut", "--baud", "38400"}
                            << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("anycut, another line seed")
        << QStringList{"--generate", "3", "--seed", "8", "--line", "anycut", "--line-seed", "9", "--baud", "38400"}
        << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("uart") << QStringList{"--generate", "2", "--seed", "3", "--line", "uart", "--baud", "38400"}
                          << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("usb") << QStringList{"--generate", "2", "--seed", "7", "--line", "usb", "--baud", "38400"}
                         << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("lost message sent again") << QStringList{"--generate", "2", "--seed", "4"} << 2 << 0 << 1 << 1 << 200;
    QTest::newRow("lost message sent again, uart")
        << QStringList{"--generate", "2", "--seed", "4", "--line", "uart", "--baud", "38400"} << 2 << 0 << 1 << 1 << 200;
    QTest::newRow("NAK just before the ACK") << QStringList{"--generate", "2", "--seed", "4"} << 0 << 2 << 0 << 1 << 0;
    // The PC holds the stray byte and the block as 513 bytes of line noise and
    // drops them; the device's repeat of the block is answered.
    QTest::newRow("stray byte") << QStringList{"--generate", "2", "--seed", "5", "--stray-byte", "--wake-repeat", "300"}
                                << 0 << 0 << 0 << 2 << 300;
    QTest::newRow("stray byte, usb")
        << QStringList{"--generate", "2", "--seed", "5", "--stray-byte", "--wake-repeat", "300", "--line", "usb",
                       "--baud", "38400"}
        << 0 << 0 << 0 << 2 << 300;
}

void TestDeviceEndToEnd::save()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, lose);
    QFETCH(int, nakBefore);
    QFETCH(int, resends);
    QFETCH(int, wakeUps);
    QFETCH(int, deviceWaitsMs);
    const QString expected = m_dir->filePath("expected");
    const std::unique_ptr<ScriptedPc> pc = storingPc();
    QVERIFY(pc);
    if (lose > 0)
        pc->loseMessage(lose);
    if (nakBefore > 0)
        pc->nakBeforeMessage(nakBefore);

    const auto &run = runDevice(QStringList{"save", "--out", expected} + arguments);
    QVERIFY2(run.status() == 0, run.transcript());
    QTRY_VERIFY(pc->ended());
    const QMap<QString, QByteArray> files = folderContents(expected);
    QCOMPARE(files.size(), arguments.at(1).toInt());
    QCOMPARE(folderContents(pcFolder()), files);
    QCOMPARE(run.summary().value("status"), QStringLiteral("0"));
    QCOMPARE(run.summary().value("files"), arguments.at(1));
    QCOMPARE(run.summary().value("resends").toInt(), resends);
    QCOMPARE(run.summary().value("naks").toInt(), pc->naksSent());
    QCOMPARE(run.summary().value("wakeups").toInt(), wakeUps);
    QCOMPARE(pc->noiseDrops(), wakeUps - 1);
    QVERIFY(run.summary().value("median_us").toLongLong() > 0);
    QVERIFY(run.summary().contains("p99_us"));
    checkLineTime(run, arguments, deviceWaitsMs);
}

void TestDeviceEndToEnd::saveFromAFolder()
{
    const QString source = m_dir->filePath("source");
    QString error;
    QVERIFY2(norvane::device::writeDataFiles(source, norvane::device::generateFiles(6, 11), &error), qPrintable(error));
    const std::unique_ptr<ScriptedPc> pc = storingPc();
    QVERIFY(pc);

    const auto &run = runDevice({"save", "--dir", source, "--line", "anycut", "--line-seed", "4", "--baud", "38400"});
    QVERIFY2(run.status() == 0, run.transcript());
    QTRY_VERIFY(pc->ended());
    QCOMPARE(folderContents(pcFolder()), folderContents(source));
}

void TestDeviceEndToEnd::silentDeviceWatchesThePcTimeOut_data()
{
    QTest::addColumn<int>("giveUpAfter");
    QTest::addColumn<int>("status");
    QTest::newRow("ten NAKs, then EOT") << 10 << 0;
    QTest::newRow("a PC that gives up early") << 3 << 4;
}

void TestDeviceEndToEnd::silentDeviceWatchesThePcTimeOut()
{
    QFETCH(int, giveUpAfter);
    QFETCH(int, status);
    const QString expected = m_dir->filePath("expected");
    const std::unique_ptr<ScriptedPc> pc = storingPc();
    QVERIFY(pc);
    pc->setTick(40);
    pc->setGiveUpAfter(giveUpAfter);

    const auto &run = runDevice({"save", "--generate", "2", "--seed", "6", "--silent-after", "2", "--out", expected});
    QCOMPARE(run.status(), status);
    QCOMPARE(run.summary().value("timeout_naks").toInt(), giveUpAfter);
    QCOMPARE(run.summary().value("timeout_eot"), QStringLiteral("1"));
    QCOMPARE(run.summary().value("timeout_after_eot"), QStringLiteral("0"));
    QVERIFY(run.summary().value("nak_spacing_min_us").toLongLong() > 0);
    QVERIFY(run.summary().value("first_nak_us").toLongLong() > 0);
    // The PC holds the first file up to the device's last frame.
    const QMap<QString, QByteArray> files = folderContents(expected);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().size(), 512 + norvane::device::generateFiles(1, 6)[0].messages[1].size());
    QCOMPARE(folderContents(pcFolder()), files);
}

void TestDeviceEndToEnd::load_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("wakeUps");
    const QString partial = "1A370B05.01";  // 1300 bytes: two full slots and 276
    const QString multiple = "00370001.01"; // 1024 bytes: the last chunk is empty
    const QString shortFile = "ABCDEF01.02";   // 300 bytes
    const QString empty = "0E0E0E0E.0E";
    const QString missing = "12345678.9A";
    QTest::newRow("present, missing, slot multiple") << QStringList{partial, missing, multiple} << QStringList{} << 5 << 1;
    QTest::newRow("all present, anycut") << QStringList{partial, multiple, shortFile}
                                         << QStringList{"--line", "anycut", "--baud", "38400"} << 0 << 1;
    QTest::newRow("empty file, then missing last") << QStringList{empty, missing} << QStringList{} << 5 << 1;
    QTest::newRow("only missing") << QStringList{missing} << QStringList{} << 5 << 1;
    QTest::newRow("lower-case name") << QStringList{shortFile.toLower()} << QStringList{} << 0 << 1;
    QTest::newRow("uart") << QStringList{shortFile, multiple} << QStringList{"--line", "uart", "--baud", "38400"} << 0 << 1;
    QTest::newRow("usb, missing last") << QStringList{partial, missing}
                                       << QStringList{"--line", "usb", "--baud", "38400", "--latency", "8"} << 5 << 1;
    QTest::newRow("stray byte") << QStringList{shortFile} << QStringList{"--stray-byte", "--wake-repeat", "300"} << 0 << 2;
    QTest::newRow("stray byte, anycut") << QStringList{shortFile}
                                        << QStringList{"--stray-byte", "--wake-repeat", "300", "--line", "anycut",
                                                       "--baud", "38400"}
                                        << 0 << 2;
}

void TestDeviceEndToEnd::load()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(int, wakeUps);
    const QString served = pcFolder();
    const QString received = m_dir->filePath("received");
    QString error;
    const QMap<QString, QByteArray> files{
        {"1A370B05.01", randomContent(1300, 1)},
        {"00370001.01", randomContent(1024, 2)},
        {"ABCDEF01.02", randomContent(300, 3)},
        {"0E0E0E0E.0E", QByteArray()},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        QVERIFY2(norvane::device::writeDataFile(served, it.key(), it.value(), &error), qPrintable(error));
    ScriptedPc pc(m_pty->masterFd(), ScriptedPc::Mode::Write, served);

    const auto &run = runDevice(QStringList{"load", "--out", received, "--end-wait", "80"} + arguments + names);
    QVERIFY2(run.status() == status, run.transcript());
    QTRY_VERIFY(pc.ended());
    const QMap<QString, QByteArray> got = folderContents(received);
    int missing = 0;
    for (const QString &name : names) {
        const QString upper = name.toUpper();
        if (files.contains(upper)) {
            QVERIFY2(got.contains(upper), qPrintable(upper));
            QCOMPARE(got.value(upper), files.value(upper));
        } else {
            ++missing;
            QVERIFY(!got.contains(upper));
            QVERIFY2(run.out().contains("missing: " + upper), qPrintable(run.out()));
        }
    }
    QCOMPARE(run.summary().value("missing").toInt(), missing);
    QCOMPARE(run.summary().value("files").toInt(), int(names.size()) - missing);
    QCOMPARE(run.summary().value("wakeups").toInt(), wakeUps);
    QCOMPARE(pc.noiseDrops(), wakeUps - 1);
    // The last chunk of each file present ends by an end-wait, and so does
    // the wait for nothing after a closing EOT.
    const bool lastMissing = !files.contains(names.last().toUpper());
    const int endWaits = int(names.size()) - missing + (lastMissing ? 1 : 0);
    checkLineTime(run, arguments, 80 * endWaits + (wakeUps - 1) * 300);
}

void TestDeviceEndToEnd::wrongHeaderReply()
{
    QString error;
    QVERIFY(norvane::device::writeDataFile(pcFolder(), "1237AB0C.01", randomContent(100, 4), &error));
    ScriptedPc pc(m_pty->masterFd(), ScriptedPc::Mode::Write, pcFolder());
    pc.corruptHeaderReplies();

    const auto &run = runDevice({"load", "--out", m_dir->filePath("received"), "1237AB0C.01"});
    QCOMPARE(run.status(), 4);
    QVERIFY2(run.errors().contains("wrong header reply for 1237AB0C.01: 02 12 37 01 AB 0C 17 6B, expected 02 12 37 01 AB 0C 17 94"),
             qPrintable(run.errors()));
    QCOMPARE(run.summary().value("status"), QStringLiteral("4"));
}

void TestDeviceEndToEnd::pcActingOnPartOfAMessage()
{
    // These cuts leave the first bytes of a message alone on the line at a
    // count a PC that does not wait for quiet acts on (6 of a frame, 1 of a
    // header): it answers before the message is whole.
    const std::unique_ptr<ScriptedPc> pc = storingPc();
    QVERIFY(pc);
    pc->setSettle(0);
    const QString name = norvane::device::generateFiles(1, 1).at(0).fileName();

    const auto &run = runDevice({"save", "--generate", "1", "--seed", "1", "--line", "anycut", "--line-seed", "44",
                                 "--baud", "9600"});
    QCOMPARE(run.status(), 4);
    QVERIFY2(run.errors().contains(QStringLiteral("of %1 before the line had handed all of it over: it acted on part of it")
                                  .arg(name)),
             qPrintable(run.errors()));
}

void TestDeviceEndToEnd::noAnswer_data()
{
    QTest::addColumn<bool>("load");
    QTest::newRow("save") << false;
    QTest::newRow("load") << true;
}

void TestDeviceEndToEnd::noAnswer()
{
    QFETCH(bool, load);
    const QStringList command = load ? QStringList{"load", "--out", m_dir->filePath("received"), "1237AB0C.01"}
                                     : QStringList{"save", "--generate", "1"};
    // Blocks at 0, 400 and 800 ms; the next would come after the time-out.
    const auto &run = runDevice(command + QStringList{"--answer-timeout", "1000", "--wake-repeat", "400"});
    QCOMPARE(run.status(), 4);
    QVERIFY2(run.errors().contains("no answer to the wake-up block within 1000 ms"), qPrintable(run.errors()));
    QCOMPARE(run.summary().value("wakeups"), QStringLiteral("3"));
    QCOMPARE(run.summary().value("bytes_sent"), QStringLiteral("1536"));
}

void TestDeviceEndToEnd::lostByteIsRepeated_data()
{
    QTest::addColumn<char>("answer"); // what the PC sends to the message without its byte; 0 nothing
    QTest::addColumn<int>("waitMs");  // how long the device waits for an answer to it
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("naks");
    QTest::newRow("no answer: the whole message after the wait") << char(0) << 400 << 0 << 0;
    QTest::newRow("NAK: the whole message 200 ms after it") << norvane::device::control::NAK << 3000 << 0 << 1;
    QTest::newRow("ACK: a protocol failure") << norvane::device::control::ACK << 400 << 4 << 0;
}

// The PC played byte by byte: message 3, the only frame, goes without its
// byte 10, then whole once the PC has stayed quiet or asked for it again.
void TestDeviceEndToEnd::lostByteIsRepeated()
{
    using namespace norvane::device;
    QFETCH(char, answer);
    QFETCH(int, waitMs);
    QFETCH(int, status);
    QFETCH(int, naks);
    const QByteArray frame = buildFrame(randomContent(35, 9), true);
    const DeviceFile file{{0x1A, 0x12, 0x01, 0x0B, 0x05}, {frame}};
    QString error;
    QVERIFY2(writeDataFiles(m_dir->filePath("source"), {file}, &error), qPrintable(error));
    startDevice({"save", "--dir", m_dir->filePath("source"), "--lose-byte", QStringLiteral("3:10:%1").arg(waitMs)});
    const QByteArray ack(1, control::ACK);
    QCOMPARE(m_pty->read(WakeUpBlockLength), wakeUpBlock());
    m_pty->write(ack);
    QCOMPARE(m_pty->read(FileHeaderLength), fileHeader(file.name));
    m_pty->write(ack);
    QByteArray damaged = frame;
    damaged.remove(9, 1);
    QCOMPARE(m_pty->read(damaged.size()), damaged);
    QElapsedTimer clock;
    clock.start();
    if (answer == control::NAK)
        QTest::qWait(100);
    if (answer != 0)
        m_pty->write(QByteArray(1, answer));
    if (status == 0) {
        QCOMPARE(m_pty->read(frame.size(), 5000), frame);
        const qint64 gap = clock.elapsed();
        if (answer == control::NAK)
            QVERIFY2(gap >= 290 && gap < waitMs, qPrintable(QStringLiteral("repeated after %1 ms").arg(gap)));
        else // the port's wait may end a few milliseconds early
            QVERIFY2(gap >= waitMs - 20, qPrintable(QStringLiteral("repeated after %1 ms").arg(gap)));
        m_pty->write(ack);
        QCOMPARE(m_pty->read(1), QByteArray(1, control::EOT));
    }
    QVERIFY(m_device->waitForEnd(10000));
    QCOMPARE(m_device->status(), status);
    if (status != 0) {
        QVERIFY2(m_device->errors().contains("the PC acknowledged message 1 of 1A120B05.01 with its byte 10 lost"),
                 qPrintable(m_device->errors()));
        return;
    }
    QCOMPARE(m_device->summary().value("resends"), QStringLiteral("1"));
    QCOMPARE(m_device->summary().value("naks"), QString::number(naks));
}

// The PC played byte by byte: the answer to a file's last chunk comes alone,
// the next header only the header wait later.
void TestDeviceEndToEnd::headerWaitAfterALastChunk()
{
    using namespace norvane::device;
    const QString present = QStringLiteral("1237AB0C.01");
    const QString missing = QStringLiteral("12345678.9A");
    startDevice({"load", "--out", m_dir->filePath("received"), "--end-wait", "100", "--header-wait", "500", present,
                 missing});
    const QByteArray ack(1, control::ACK);
    QCOMPARE(m_pty->read(WakeUpBlockLength), wakeUpBlock());
    m_pty->write(ack);
    const QByteArray header = fileHeader(*parseDataFileName(present));
    QCOMPARE(m_pty->read(FileHeaderLength), header);
    m_pty->write(expectedHeaderReply(header));
    QCOMPARE(m_pty->read(1), ack);
    const QByteArray chunk = randomContent(20, 5);
    m_pty->write(chunk);
    QCOMPARE(m_pty->read(1, 3000), ack);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_pty->read(FileHeaderLength, 3000), fileHeader(*parseDataFileName(missing)));
    QVERIFY2(clock.elapsed() >= 480, qPrintable(QStringLiteral("the header came %1 ms later").arg(clock.elapsed())));
    m_pty->write(QByteArray(1, control::EOT));
    QCOMPARE(m_pty->read(1), QByteArray(1, control::EOT));
    QVERIFY(m_device->waitForEnd(10000));
    QCOMPARE(m_device->status(), 5);
    QCOMPARE(m_device->summary().value("files"), QStringLiteral("1"));
    QCOMPARE(fileContent(m_dir->filePath("received/" + present)), chunk);
}

QTEST_GUILESS_MAIN(TestDeviceEndToEnd)
#include "tst_device_end_to_end.moc"
