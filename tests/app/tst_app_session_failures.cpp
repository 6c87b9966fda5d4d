// Trouble during a session: an error out of the engine is shown in the
// standard error box and the program goes on; a device that goes away.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QString LostLine = QStringLiteral("Utracono połączenie z portem szeregowym.");

} // namespace

class SessionFailures : public ProgramFixture {
    Q_OBJECT

public:
    SessionFailures()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void dataFileThatCannotBeCreated();
    void deviceThatGoesAway_data();
    void deviceThatGoesAway();
};

void SessionFailures::dataFileThatCannotBeCreated()
{
    // The folder is there when the session starts and gone by the first frame.
    const QString missing = m_folder->path() + QStringLiteral("/missing");
    QVERIFY(QDir().mkpath(missing));
    writeSettings(standardSettings(missing, {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    const QByteArray frame = recordFrame(20, 0x17, 0, 0x001234, 1);
    int heldWhileShown = -1;
    operatorAtBoxes.thenBox(QMessageBox::Ok, [&] {
        // A byte that comes while the box is open waits for a later event.
        m_device->write(QByteArray(1, 0x15));
        QVERIFY(m_device->waitPending(1));
        QTRY_COMPARE(m_device->pending(), 0);
        QTest::qWait(20);
        heldWhileShown = engine(mainWindow).accumulatedLength();
    });
    QVERIFY(m_device->holdSlave());

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(QDir(missing).removeRecursively());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("12 37 01 AB 0C")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(frame);

    QTRY_COMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyFileErrorBox(operatorAtBoxes.seen().constFirst(), "Quillmark Norvane", "1237AB0C.01"));

    // The step ended before its answer; the frame is dropped, nothing is
    // armed, and the byte that came meanwhile starts afresh after the box.
    QCOMPARE(heldWhileShown, 0);
    QTRY_COMPARE(engine(mainWindow).accumulatedLength(), 1);
    QVERIFY(m_device->readNow().isEmpty());
    QCOMPARE(engine(mainWindow).sessionState(), 2);
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    NORVANE_CHECK(verifySessionLocked(mainWindow));

    // The program goes on: Reset names the file that could not be stored,
    // then a session in a folder that now exists.
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    // The manifest has nowhere to go either, and says so after the file.
    const QString manifestLine = linesBesideSummary(mainWindow).constLast();
    QVERIFY2(manifestLine.startsWith(QStringLiteral("Nie zapisano listy sum plików: ")) && manifestLine.contains(missing),
             qPrintable(manifestLine));
    NORVANE_CHECK(verifyIdle(mainWindow, {incompleteLine("1237AB0C.01", false), manifestLine}));
    QVERIFY(QDir().mkpath(missing));
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("12 37 01 AB 0C")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(frame);
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(QFileInfo(QDir(missing).filePath("1237AB0C.01.partial")).size(), frame.size());
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
}

void SessionFailures::deviceThatGoesAway_data()
{
    QTest::addColumn<bool>("writeSession");
    QTest::addColumn<bool>("woken");
    QTest::newRow("read session just started") << false << false;
    QTest::newRow("read session, device woken") << false << true;
    QTest::newRow("write session, device woken") << true << true;
}

void SessionFailures::deviceThatGoesAway()
{
    QFETCH(bool, writeSession);
    QFETCH(bool, woken);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);
    if (woken) {
        m_device->write(wakeUp());
        QCOMPARE(m_device->read(1), Ack);
    }
    const QStringList before = statusLog(mainWindow)->lines();

    m_device->closeMaster();

    QTRY_VERIFY(!mainWindow.serialLine().isOpen());
    QTRY_VERIFY(statusLog(mainWindow)->count() > before.size());
    // Give a flood the chance to show.
    QTest::qWait(200);
    QCOMPARE(linesBesideSummary(mainWindow), before + QStringList{LostLine});
    QCOMPARE(statusLog(mainWindow)->currentRow(), statusLog(mainWindow)->count() - 1);
    // The controls stay locked until Reset.
    NORVANE_CHECK(verifyControlsLocked(mainWindow));
    QVERIFY(progressBar(mainWindow)->isVisible());
    QVERIFY(operatorAtBoxes.seen().isEmpty());

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

QTEST_MAIN(SessionFailures)
#include "tst_app_session_failures.moc"
