// The session on a line that splits messages and paces them: the settle time
// the program chooses, a frame slower than the response time-out, and the
// waits that Reset and a lost line must leave behind.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QByteArray Nak("\x15");

QString lastStatusLine(const MainWindow& mainWindow)
{
    return lastLineBesideSummary(mainWindow);
}

// Sends bytes in pieces, pieceBytes at a time and pauseMs apart, running the
// event loop in between as the program's side of a slow line.
void sendPaced(DevicePty& device, const QByteArray& bytes, int pieceBytes, int pauseMs)
{
    for (qsizetype at = 0; at < bytes.size(); at += pieceBytes) {
        device.write(bytes.mid(at, pieceBytes));
        QTest::qWait(pauseMs);
    }
}

// The session log's start lines: the waits a session chose are written there.
QStringList sessionStarts(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList started;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.contains(" session-start "))
            started << QString::fromUtf8(line);
    }
    return started;
}

} // namespace

class SplitLine : public ProgramFixture {
    Q_OBJECT

public:
    SplitLine()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void settleTimeChosenAtStart_data();
    void settleTimeChosenAtStart();
    void slowFrameIsNotCutByTheTimeOut();
    void silentDeviceStillGetsNakEverySecond();
    void waitsEndWithResetAndLostLine_data();
    void waitsEndWithResetAndLostLine();
    void busyEventLoopTakesWaitingBytesFirst_data();
    void busyEventLoopTakesWaitingBytesFirst();

private:
    // A read session with its first frame stored: the time-out is armed.
    void startReadTransfer(MainWindow& mainWindow);
};

void SplitLine::startReadTransfer(MainWindow& mainWindow)
{
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
    QVERIFY(sessionWaits(mainWindow).responseTimeoutArmed());
}

void SplitLine::settleTimeChosenAtStart_data()
{
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("key");     // the key set, if any
    QTest::addColumn<QString>("setting"); // null: no such key
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<int>("longQuietMs");
    QTest::addColumn<QString>("rejected"); // the status line for a refused setting
    const QString settle = "SettleMs";
    const QString head = "HeadWaitMs";
    const QString none;
    const auto refused = [](const QString& key, const QString& setting, const char* range, int used) {
        return QString("Nieprawidłowa wartość %1 \"%2\" (dozwolone %3), przyjęto %4 ms").arg(key, setting, range).arg(used);
    };
    QTest::newRow("19200 8E1: the 50 ms floor") << "19200" << none << QString() << 50 << 500 << none;
    QTest::newRow("9600 8E1: the 50 ms floor") << "9600" << none << QString() << 50 << 500 << none;
    QTest::newRow("1200 8E1: 24 characters") << "1200" << none << QString() << 220 << 500 << none;
    QTest::newRow("2400 8E1: 24 characters") << "2400" << none << QString() << 110 << 500 << none;
    QTest::newRow("SettleMs 20") << "19200" << settle << "20" << 20 << 500 << none;
    QTest::newRow("SettleMs 1") << "1200" << settle << "1" << 1 << 500 << none;
    QTest::newRow("SettleMs 500") << "19200" << settle << "500" << 500 << 500 << none;
    QTest::newRow("SettleMs 0") << "1200" << settle << "0" << 220 << 500 << refused(settle, "0", "1-500", 220);
    QTest::newRow("SettleMs 501") << "19200" << settle << "501" << 50 << 500 << refused(settle, "501", "1-500", 50);
    QTest::newRow("SettleMs -5") << "19200" << settle << "-5" << 50 << 500 << refused(settle, "-5", "1-500", 50);
    QTest::newRow("SettleMs 20ms") << "19200" << settle << "20ms" << 50 << 500 << refused(settle, "20ms", "1-500", 50);
    QTest::newRow("SettleMs 0x20") << "19200" << settle << "0x20" << 50 << 500 << refused(settle, "0x20", "1-500", 50);
    QTest::newRow("SettleMs empty") << "19200" << settle << QStringLiteral("") << 50 << 500 << refused(settle, "", "1-500", 50);
    QTest::newRow("HeadWaitMs 0 leaves the settle time") << "19200" << head << "0" << 50 << 50 << none;
    QTest::newRow("HeadWaitMs below the settle time") << "1200" << head << "100" << 220 << 220 << none;
    QTest::newRow("HeadWaitMs 2000") << "19200" << head << "2000" << 50 << 2000 << none;
    QTest::newRow("HeadWaitMs 2001") << "19200" << head << "2001" << 50 << 500 << refused(head, "2001", "0-2000", 500);
    QTest::newRow("HeadWaitMs -1") << "19200" << head << "-1" << 50 << 500 << refused(head, "-1", "0-2000", 500);
    QTest::newRow("HeadWaitMs empty") << "19200" << head << QStringLiteral("") << 50 << 500 << refused(head, "", "0-2000", 500);
}

// The waits for quiet are chosen at every session start, from the line's
// format and the SettleMs and HeadWaitMs keys; a bad key says so once, under
// the start texts.
void SplitLine::settleTimeChosenAtStart()
{
    QFETCH(QString, baud);
    QFETCH(QString, key);
    QFETCH(QString, setting);
    QFETCH(int, settleMs);
    QFETCH(int, longQuietMs);
    QFETCH(QString, rejected);
    QByteArray settings = standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}, baud.toInt());
    if (!setting.isNull())
        settings += key.toUtf8() + "=" + setting.toUtf8() + "\n";
    writeSettings(settings);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(mainWindow.serialLine().baudRate(), baud.toInt());
    // A log of this row's own, which no rotation cuts short.
    QFile::remove(mainWindow.session().log().path());
    int starts = 0;
    for (QToolButton* start : {readButton(mainWindow), writeButton(mainWindow)}) {
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(mainWindow.serialLine().isOpen());
        const QString logPath = mainWindow.session().log().path();
        ++starts;
        QTRY_COMPARE(sessionStarts(logPath).size(), starts);
        const QString started = sessionStarts(logPath).constLast();
        QCOMPARE(started.section(QStringLiteral("settle_ms="), 1).section(' ', 0, 0).toInt(), settleMs);
        QCOMPARE(started.section(QStringLiteral("long_quiet_ms="), 1).section(' ', 0, 0).toInt(), longQuietMs);
        QStringList expected = start == readButton(mainWindow) ? readStartLines() : writeStartLines();
        if (!rejected.isNull())
            expected << rejected;
        QCOMPARE(statusLog(mainWindow)->lines(), expected);
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    }
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

// The time-out measures the device's silence: a frame whose bytes take 1.5 s
// to arrive (a 512-byte frame at 4800 baud or less) is stored whole, with no
// NAK while it comes.
void SplitLine::slowFrameIsNotCutByTheTimeOut()
{
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(startReadTransfer(mainWindow));

    const QByteArray slow = recordFrame(512, 0x03, 0, 0x000001, 2);
    sendPaced(*m_device, slow, 32, 95); // 16 pieces over about 1.5 s
    QCOMPARE(m_device->read(1, 3000), Ack);
    QTest::qWait(200);
    QCOMPARE(m_device->readNow(), QByteArray());
    QFile stored(QDir(m_folder->path()).filePath("1A370B05.01"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll().mid(512), slow);
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

// With nothing arriving, the restart changes nothing: NAK about every second,
// ten times, then EOT.
void SplitLine::silentDeviceStillGetsNakEverySecond()
{
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(startReadTransfer(mainWindow));

    QElapsedTimer clock;
    clock.start();
    qint64 previous = 0;
    for (int nak = 1; nak <= 10; ++nak) {
        QCOMPARE(m_device->read(1, 1500), Nak);
        const qint64 now = clock.elapsed();
        QVERIFY2(qAbs(now - previous - 1000) <= 100, qPrintable(QString("NAK %1 after %2 ms").arg(nak).arg(now - previous)));
        previous = now;
    }
    QCOMPARE(m_device->read(1, 1500), QByteArray("\x04"));
    QCOMPARE(lastStatusLine(mainWindow), QStringLiteral("TIMEOUT! KONIEC TRANSMISJI"));
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
}

void SplitLine::waitsEndWithResetAndLostLine_data()
{
    QTest::addColumn<bool>("lineLost");
    QTest::newRow("Reset") << false;
    QTest::newRow("line lost") << true;
}

// A six-byte message waits for quiet while the time-out is armed; Reset or
// the loss of the line must leave neither wait behind: nothing is stored,
// nothing answered, and no time-out line follows.
void SplitLine::waitsEndWithResetAndLostLine()
{
    QFETCH(bool, lineLost);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(startReadTransfer(mainWindow));

    // Whole, but the engine cannot tell it from the first piece of a frame yet.
    m_device->write(QByteArray(6, 'A'));
    QTRY_VERIFY(sessionWaits(mainWindow).quietWaitRunning());
    const QString incomplete = incompleteLine("1A370B05.01", true);
    if (lineLost) {
        m_device->closeMaster();
        QTRY_COMPARE(lastStatusLine(mainWindow), incomplete);
        const QStringList lines = linesBesideSummary(mainWindow);
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Utracono połączenie z portem szeregowym."));
    } else {
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
        NORVANE_CHECK(verifyIdle(mainWindow, {incomplete}));
    }
    QVERIFY(!sessionWaits(mainWindow).quietWaitRunning());
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    const QStringList before = statusLog(mainWindow)->lines();
    QTest::qWait(1300);
    QCOMPARE(statusLog(mainWindow)->lines(), before);
    if (!lineLost)
        QCOMPARE(m_device->readNow(), QByteArray());
    QFile file(QDir(m_folder->path()).filePath("1A370B05.01.partial"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 40);
}

void SplitLine::busyEventLoopTakesWaitingBytesFirst_data()
{
    QTest::addColumn<QString>("waiting");  // what the timer waits for
    QTest::addColumn<QByteArray>("first");  // delivered before the loop is busy
    QTest::addColumn<QByteArray>("rest");   // arrives while it is busy
    QTest::addColumn<int>("busyMs");        // longer than the timer's interval
    const QByteArray head = fileHeader(hex("1A 37 01 0B 05"));
    const QByteArray second = recordFrame(512, 0x17, 0, 0x000002, 2);
    QTest::newRow("the long quiet after a frame's head") << "frame" << second.left(6) << second.mid(6) << 800;
    QTest::newRow("the settle time after a header's first byte") << "header" << head.left(1) << head.mid(1) << 300;
    QTest::newRow("the response time-out during a frame") << "frame" << second.left(100) << second.mid(100) << 1300;
}

// A busy event loop (a slow repaint, a stalled PC) lets a timer run out in
// the same turn as the arrival of the bytes that it waited for: they are
// taken first, and the message they complete is answered once, whole.
void SplitLine::busyEventLoopTakesWaitingBytesFirst()
{
    QFETCH(QString, waiting);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, rest);
    QFETCH(int, busyMs);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(startReadTransfer(mainWindow));
    if (waiting == "header") {
        m_device->write(recordFrame(40, 0x03, 0, 0x00120B, 3));
        QCOMPARE(m_device->read(1), Ack);
        QCOMPARE(engine(mainWindow).sessionState(), 1);
    }

    m_device->write(first);
    QTRY_COMPARE(engine(mainWindow).accumulatedLength(), static_cast<int>(first.size()));
    m_device->write(rest);
    QThread::msleep(static_cast<unsigned long>(busyMs));
    QCOMPARE(m_device->read(1, 3000), Ack);
    QTest::qWait(300);
    QCOMPARE(m_device->readNow(), QByteArray());
    QCOMPARE(engine(mainWindow).accumulatedLength(), 0);
    if (waiting == "header") {
        QCOMPARE(engine(mainWindow).sessionState(), 2);
        QCOMPARE(statusLog(mainWindow)->lines().last(), QStringLiteral("Zapis do pliku 1A370B05.01"));
    } else {
        QCOMPARE(engine(mainWindow).receiveSlotIndex(), 2);
        QFile stored(QDir(m_folder->path()).filePath("1A370B05.01.partial"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll().mid(512), first + rest);
    }
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

QTEST_MAIN(SplitLine)
#include "tst_app_split_line.moc"
