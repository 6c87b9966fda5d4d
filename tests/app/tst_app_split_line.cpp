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
#include <QTimer>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QByteArray Nak("\x15");

QString lastStatusLine(const MainWindow& mainWindow)
{
    return statusLog(mainWindow)->line(statusLog(mainWindow)->count() - 1);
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
    QVERIFY(responseTimer(mainWindow)->isActive());
}

void SplitLine::settleTimeChosenAtStart_data()
{
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("setting"); // null: no SettleMs key
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("19200 8E1: the 50 ms floor") << "19200" << QString() << 50 << false;
    QTest::newRow("1200 8E1: 16 characters") << "1200" << QString() << 147 << false;
    QTest::newRow("2400 8E1: 16 characters") << "2400" << QString() << 74 << false;
    QTest::newRow("setting 20") << "19200" << "20" << 20 << false;
    QTest::newRow("setting 1") << "1200" << "1" << 1 << false;
    QTest::newRow("setting 500") << "19200" << "500" << 500 << false;
    QTest::newRow("setting 0") << "1200" << "0" << 147 << true;
    QTest::newRow("setting 501") << "19200" << "501" << 50 << true;
    QTest::newRow("setting -5") << "19200" << "-5" << 50 << true;
    QTest::newRow("setting 20ms") << "19200" << "20ms" << 50 << true;
    QTest::newRow("setting 0x20") << "19200" << "0x20" << 50 << true;
    QTest::newRow("setting empty") << "19200" << QStringLiteral("") << 50 << true;
}

// The settle time is chosen at every session start, from the line's format
// and the SettleMs key; a bad key says so once, under the start texts.
void SplitLine::settleTimeChosenAtStart()
{
    QFETCH(QString, baud);
    QFETCH(QString, setting);
    QFETCH(int, settleMs);
    QFETCH(bool, rejected);
    QByteArray settings = standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}, baud.toInt());
    if (!setting.isNull())
        settings += "SettleMs=" + setting.toUtf8() + "\n";
    writeSettings(settings);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(mainWindow.serialLine().baudRate(), baud.toInt());
    for (QToolButton* start : {readButton(mainWindow), writeButton(mainWindow)}) {
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(mainWindow.serialLine().isOpen());
        QCOMPARE(mainWindow.session().settleTimer()->interval(), settleMs);
        QStringList expected = start == readButton(mainWindow) ? readStartLines() : writeStartLines();
        if (rejected)
            expected << QString("Nieprawidłowa wartość SettleMs \"%1\" (dozwolone 1-500), przyjęto %2 ms").arg(setting).arg(settleMs);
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
    QVERIFY(!responseTimer(mainWindow)->isActive());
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
    QVERIFY(!responseTimer(mainWindow)->isActive());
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
    QTRY_VERIFY(mainWindow.session().settleTimer()->isActive());
    const QString incomplete = incompleteLine("1A370B05.01", true);
    if (lineLost) {
        m_device->closeMaster();
        QTRY_COMPARE(lastStatusLine(mainWindow), incomplete);
        const QStringList lines = statusLog(mainWindow)->lines();
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Utracono połączenie z portem szeregowym."));
    } else {
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
        NORVANE_CHECK(verifyIdle(mainWindow, {incomplete}));
    }
    QVERIFY(!mainWindow.session().settleTimer()->isActive());
    QVERIFY(!responseTimer(mainWindow)->isActive());
    const QStringList before = statusLog(mainWindow)->lines();
    QTest::qWait(1300);
    QCOMPARE(statusLog(mainWindow)->lines(), before);
    if (!lineLost)
        QCOMPARE(m_device->readNow(), QByteArray());
    QFile file(QDir(m_folder->path()).filePath("1A370B05.01.partial"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), 40);
}

QTEST_MAIN(SplitLine)
#include "tst_app_split_line.moc"
