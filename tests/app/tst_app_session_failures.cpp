// Trouble during a session: an error out of the engine is shown in the
// standard error box and the program goes on; a device that goes away.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "ModalAnswerer.h"
#include "ProgramUnderTest.h"

#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QString LostLine = QStringLiteral("Utracono połączenie z portem szeregowym.");

} // namespace

class SessionFailures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dataFileThatCannotBeCreated();
    void deviceThatGoesAway_data();
    void deviceThatGoesAway();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;
};

void SessionFailures::initTestCase()
{
    SetUpApplicationAsProgram();
}

void SessionFailures::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->isValid());
}

void SessionFailures::cleanup()
{
    m_device.reset();
    m_folder.reset();
}

void SessionFailures::dataFileThatCannotBeCreated()
{
    // The folder is there when the session starts and gone by the first frame.
    const QString missing = m_folder->path() + QStringLiteral("/missing");
    QVERIFY(QDir().mkpath(missing));
    WriteSettings(StandardSettings(missing, {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    const QByteArray frame = recordFrame(20, 0x17, 0, 0x001234, 1);
    int heldWhileShown = -1;
    operatorAtBoxes.ThenBox(QMessageBox::Ok, [&] {
        // A byte that comes while the box is open waits for a later event.
        m_device->write(QByteArray(1, 0x15));
        QVERIFY(m_device->waitPending(1));
        QTRY_COMPARE(m_device->pending(), 0);
        QTest::qWait(20);
        heldWhileShown = mainWindow.engine().accumulatedLength();
    });
    QVERIFY(m_device->holdSlave());

    QTest::mouseClick(mainWindow.readButton(), Qt::LeftButton);
    QVERIFY(QDir(missing).removeRecursively());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("12 37 01 AB 0C")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(frame);

    QTRY_COMPARE(operatorAtBoxes.Seen().size(), 1);
    const SeenModal& box = operatorAtBoxes.Seen().constFirst();
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(box.text.endsWith(QLatin1Char('.')), qPrintable(box.text));
    QVERIFY2(box.text.contains(QStringLiteral("1237AB0C.01")), qPrintable(box.text));

    // The step ended before its answer; the frame waits, nothing is armed,
    // and the byte that came meanwhile is appended after the box.
    QCOMPARE(heldWhileShown, frame.size());
    QTRY_COMPARE(mainWindow.engine().accumulatedLength(), frame.size() + 1);
    QVERIFY(m_device->readNow().isEmpty());
    QCOMPARE(mainWindow.engine().sessionState(), 2);
    QVERIFY(!mainWindow.responseTimer()->isActive());
    NORVANE_CHECK(VerifySessionLocked(mainWindow));

    // The program goes on: Reset names the file that could not be stored,
    // then a session in a folder that now exists.
    QTest::mouseClick(mainWindow.resetButton(), Qt::LeftButton);
    NORVANE_CHECK(VerifyIdle(mainWindow, {IncompleteLine("1237AB0C.01", false)}));
    QVERIFY(QDir().mkpath(missing));
    QTest::mouseClick(mainWindow.readButton(), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("12 37 01 AB 0C")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(frame);
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(QFileInfo(QDir(missing).filePath("1237AB0C.01.partial")).size(), frame.size());
    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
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

    WriteSettings(StandardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(writeSession ? mainWindow.writeButton() : mainWindow.readButton(), Qt::LeftButton);
    if (woken) {
        m_device->write(wakeUp());
        QCOMPARE(m_device->read(1), Ack);
    }
    const QStringList before = Lines(mainWindow.statusLog());

    m_device->closeMaster();

    QTRY_VERIFY(!mainWindow.serialLine().isOpen());
    QTRY_VERIFY(mainWindow.statusLog()->count() > before.size());
    // Give a flood the chance to show.
    QTest::qWait(200);
    QCOMPARE(Lines(mainWindow.statusLog()), before + QStringList{LostLine});
    QCOMPARE(mainWindow.statusLog()->currentRow(), mainWindow.statusLog()->count() - 1);
    // The controls stay locked until Reset.
    NORVANE_CHECK(VerifyControlsLocked(mainWindow));
    QVERIFY(mainWindow.progressBar()->isVisible());
    QVERIFY(operatorAtBoxes.Seen().isEmpty());

    QTest::mouseClick(mainWindow.resetButton(), Qt::LeftButton);
    NORVANE_CHECK(VerifyIdle(mainWindow));
}

QTEST_MAIN(SessionFailures)
#include "tst_app_session_failures.moc"
