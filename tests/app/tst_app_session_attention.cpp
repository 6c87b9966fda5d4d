// What the window does at each end of a session: it asks for the operator's
// attention when it is behind another window (not while in front), its
// status log ends with what to do next, and its progress bar, shown or hidden
// as before, names no file any more. The response time-out tells each retry.
#include "app/WindowAttention.h"
#include "session/NextStepTexts.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

enum class End { ReadDeviceEnd, WriteDeviceEnd, LineLostInAFile, DataFileError, ResetCutsAFile };

const QByteArray Ack("\x06");
const QByteArray Nak("\x15");
const QByteArray Eot("\x04");
const QString ReadName = QStringLiteral("1A370B05.01");
const QString WriteName = QStringLiteral("0A370B0C.02");

} // namespace

Q_DECLARE_METATYPE(End)

class SessionAttention : public ProgramFixture {
    Q_OBJECT

public:
    SessionAttention()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void init();
    void eachEnd_data();
    void eachEnd();
    void timeOutTellsEachRetry_data();
    void timeOutTellsEachRetry();

private:
    // The main window in front, or another window of the desktop in front of it.
    void putWindow(MainWindow& mainWindow, bool inFront);
    // Wake-up, a file header and its first frame, which is not its last.
    void beginReceivedFile();

    QWidget m_otherWindow;
};

void SessionAttention::init()
{
    NORVANE_CHECK(ProgramFixture::init());
    QFile file(QDir(m_folder->path()).filePath(WriteName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordFrame(20, 0x03, 0, 0x001234, 1) + QByteArray(492, '\0') + QByteArray(100, 'x'));
}

void SessionAttention::putWindow(MainWindow& mainWindow, bool inFront)
{
    if (inFront) {
        m_otherWindow.hide();
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        return;
    }
    m_otherWindow.show();
    m_otherWindow.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_otherWindow));
    QVERIFY(!mainWindow.isActiveWindow());
}

void SessionAttention::beginReceivedFile()
{
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
}

void SessionAttention::eachEnd_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("inFront");
    QTest::addColumn<QString>("nextStep");
    QTest::addColumn<bool>("barShown");

    const struct {
        const char* name;
        End end;
        QString nextStep;
        bool barShown;
    } ends[] = {
        {"read, the device's end", End::ReadDeviceEnd, windowNextStep(SessionEndKind::DeviceEnded, false), false},
        {"write, the device's end", End::WriteDeviceEnd, windowNextStep(SessionEndKind::DeviceEnded, true), false},
        {"line lost in a file", End::LineLostInAFile, windowNextStep(SessionEndKind::LineLost, false), true},
        {"data file error", End::DataFileError, windowNextStep(SessionEndKind::DataFileFailed, false), true},
        {"Reset in a file, agreed to", End::ResetCutsAFile, transferCutNextStep(false), false},
    };
    for (const auto& row : ends) {
        for (const bool inFront : {false, true}) {
            QTest::addRow("%s, window %s", row.name, inFront ? "in front" : "behind")
                << row.end << inFront << row.nextStep << row.barShown;
        }
    }
}

void SessionAttention::eachEnd()
{
    QFETCH(End, end);
    QFETCH(bool, inFront);
    QFETCH(QString, nextStep);
    QFETCH(bool, barShown);

    // The received file cannot be staged: a folder stands in its way.
    if (end == End::DataFileError)
        QVERIFY(QDir(m_folder->path()).mkdir(ReadName + QStringLiteral(".partial")));
    ModalAnswerer operatorAtBoxes;
    if (end == End::DataFileError || end == End::ResetCutsAFile)
        operatorAtBoxes.thenBox(end == End::DataFileError ? QMessageBox::Ok : QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QSignalSpy called(mainWindow.findChild<WindowAttention*>(), &WindowAttention::requested);
    QProgressBar* bar = progressBar(mainWindow);
    const bool write = end == End::WriteDeviceEnd;
    QTest::mouseClick(write ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());

    // Up to the moment of the end: a file under way, named in the bar.
    switch (end) {
    case End::ReadDeviceEnd:
    case End::LineLostInAFile:
    case End::ResetCutsAFile:
        NORVANE_CHECK(beginReceivedFile());
        QTRY_VERIFY(bar->text().contains(ReadName));
        break;
    case End::WriteDeviceEnd:
        m_device->write(wakeUp());
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(fileHeader(hex("0A 37 02 0B 0C")));
        QCOMPARE(m_device->read(8).size(), 8);
        m_device->write(Ack);
        QCOMPARE(m_device->read(512).size(), 512);
        QTRY_VERIFY(bar->text().contains(WriteName));
        break;
    case End::DataFileError:
        m_device->write(wakeUp());
        QCOMPARE(m_device->read(1), Ack);
        break;
    }
    NORVANE_CHECK(putWindow(mainWindow, inFront));
    QCOMPARE(called.count(), 0);

    switch (end) {
    case End::ReadDeviceEnd:
        m_device->write(recordFrame(30, 0x03, 1, 0, 2));
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(Eot);
        break;
    case End::WriteDeviceEnd:
        m_device->write(Ack);
        QCOMPARE(m_device->read(100).size(), 100);
        m_device->write(Ack + Eot);
        break;
    case End::LineLostInAFile:
        m_device->closeMaster();
        break;
    case End::DataFileError:
        // The file fails at its header or at its first frame, wherever it is staged.
        m_device->write(fileHeader(hex("1A 37 01 0B 05")));
        if (m_device->read(1, 1000) == Ack)
            m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
        QTRY_COMPARE(operatorAtBoxes.seen().size(), 1);
        break;
    case End::ResetCutsAFile:
        resetAction(mainWindow)->trigger();
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        break;
    }

    QTRY_COMPARE(statusLog(mainWindow)->lines().constLast(), nextStep);
    QCOMPARE(called.count(), inFront ? 0 : 1);
    QTRY_COMPARE(bar->text(), QString());
    QCOMPARE(bar->isVisible(), barShown);
    QCOMPARE(operatorAtBoxes.stepsLeft(), 0);
}

void SessionAttention::timeOutTellsEachRetry_data()
{
    QTest::addColumn<bool>("inFront");
    QTest::newRow("window behind") << false;
    QTest::newRow("window in front") << true;
}

// Each NAK of the time-out comes with its line, before the device hears it;
// then the time-out's own line and the next step. Some eleven seconds.
void SessionAttention::timeOutTellsEachRetry()
{
    QFETCH(bool, inFront);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QSignalSpy called(mainWindow.findChild<WindowAttention*>(), &WindowAttention::requested);
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(beginReceivedFile());
    NORVANE_CHECK(putWindow(mainWindow, inFront));
    const QStringList before = statusLog(mainWindow)->lines();

    QStringList retries;
    for (int retry = 1; retry <= 10; ++retry) {
        QCOMPARE(m_device->read(1, 1500), Nak);
        retries << QStringLiteral("Czekam na urządzenie: próba %1 z 10").arg(retry);
        QCOMPARE(statusLog(mainWindow)->lines().mid(before.size()), retries);
        QCOMPARE(called.count(), 0);
        QVERIFY(progressBar(mainWindow)->text().contains(ReadName));
    }
    QCOMPARE(m_device->read(1, 1500), Eot);

    const QStringList end{QStringLiteral("TIMEOUT! KONIEC TRANSMISJI"), windowNextStep(SessionEndKind::TimedOut, false)};
    QCOMPARE(statusLog(mainWindow)->lines().mid(before.size()), retries + end);
    QCOMPARE(called.count(), inFront ? 0 : 1);
    QCOMPARE(progressBar(mainWindow)->text(), QString());
    QVERIFY(progressBar(mainWindow)->isVisible());
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

QTEST_MAIN(SessionAttention)
#include "tst_app_session_attention.moc"
