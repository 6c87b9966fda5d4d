// Leaving a session: Reset from every stage, and closing the main window.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

// How far a session has gone when the operator leaves it.
enum class Stage {
    // No button has been pressed and the port is closed, so the device has nothing to see hang up.
    Idle,
    // The read button was clicked and the port is open, but the device has sent nothing yet.
    // WriteArmed is the same for the write button.
    ReadArmed,
    WriteArmed,
    // One 40-byte record has been received and answered, and its file is still open.
    ReadUnderWay,
    // The file's second record has closed it, but the session goes on and could take another
    // header.
    ReadBetweenFiles,
    ReadEnded,
    // The first 512-byte chunk has reached the device, which has not answered it.
    WriteUnderWay,
    // The remaining 100 bytes are out as well, still unanswered, so the file still counts as being
    // sent.
    WriteLastChunkOut
};

// Where a file is being received or sent, and its name.
QString fileUnderWay(Stage stage)
{
    // The tests use an empty result to mean that no question is expected. The names follow from
    // the headers that reach() sends: the bytes 1A 37 01 0B 05 give 1A370B05.01, with the third
    // byte as the extension, and 0A 37 02 0B 0C give 0A370B0C.02.
    switch (stage) {
    case Stage::ReadUnderWay:
        return QStringLiteral("1A370B05.01");
    case Stage::WriteUnderWay:
    case Stage::WriteLastChunkOut:
        return QStringLiteral("0A370B0C.02");
    default:
        return {};
    }
}

// How the operator leaves the session.
enum class Leave { ResetButton, F8, CloseButton, Zamknij };

const QByteArray Ack("\x06");

} // namespace

// Each test builds its own program and plays the device at the other end of the line. The shared
// way into a session is reach(); the tests differ in how they leave it and in what they check
// afterwards.
class SessionEnd : public ProgramFixture {
    Q_OBJECT

public:
    SessionEnd()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void init();
    void resetReturnsToIdle_data();
    void resetReturnsToIdle();
    void sessionLogKeepsWhatResetClears();
    void closingTheWindowClosesThePort_data();
    void closingTheWindowClosesThePort();
    void cuttingAFileAsksFirst_data();
    void cuttingAFileAsksFirst();

private:
    // Brings the program to the stage, playing the device.
    void reach(MainWindow& mainWindow, Stage stage);
};

void SessionEnd::init()
{
    // The base part has to run first, because the lines below already use the folder it provides.
    NORVANE_CHECK(ProgramFixture::init());
    // A file the write session can send.
    QFile file(QDir(m_folder->path()).filePath("0A370B0C.02"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The 20-byte frame and 492 zeros fill one 512-byte chunk, and 100 more bytes follow, 612 in
    // all. The chunk sizes that reach() reads back, 512 and then 100, depend on this layout.
    file.write(recordFrame(20, 0x03, 0, 0x001234, 1) + QByteArray(492, '\0') + QByteArray(100, 'x'));
}

// The stages build on one another: the function plays the dialogue in order and returns as soon as
// the requested stage is reached. A failed QVERIFY or QCOMPARE here leaves only this function, not
// the test that called it, which is why the callers wrap the call in NORVANE_CHECK.
void SessionEnd::reach(MainWindow& mainWindow, Stage stage)
{
    switch (stage) {
    case Stage::Idle:
        return;
    case Stage::ReadArmed:
    case Stage::ReadUnderWay:
    case Stage::ReadBetweenFiles:
    case Stage::ReadEnded:
        QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
        break;
    case Stage::WriteArmed:
    case Stage::WriteUnderWay:
    case Stage::WriteLastChunkOut:
        QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
        break;
    }
    // The device's messages below only make sense once the click has opened the port.
    QVERIFY(mainWindow.serialLine().isOpen());
    if (stage == Stage::ReadArmed || stage == Stage::WriteArmed)
        return;

    // Both directions begin alike: the device sends its wake-up block and gets a single Ack byte
    // back.
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    if (stage == Stage::WriteUnderWay || stage == Stage::WriteLastChunkOut) {
        // In a write session the device asks for a file by its header. The program replies with 8
        // bytes, and the first chunk comes only after the device has acknowledged them.
        m_device->write(fileHeader(hex("0A 37 02 0B 0C")));
        QCOMPARE(m_device->read(8).size(), 8);
        m_device->write(Ack);
        QCOMPARE(m_device->read(512).size(), 512);
        QCOMPARE(engine(mainWindow).sessionState(), 2);
        if (stage == Stage::WriteUnderWay)
            return;
        // Acknowledging the first chunk releases the rest of the file: 612 - 512 = 100 bytes. The
        // Ack for this last chunk is deliberately not sent, which keeps the file under way in
        // state 3.
        m_device->write(Ack);
        QCOMPARE(m_device->read(100).size(), 100);
        QCOMPARE(engine(mainWindow).sessionState(), 3);
        return;
    }
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    // With 0 as its third argument the record leaves the file open; the one further down passes 1
    // and completes it.
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
    QVERIFY(sessionWaits(mainWindow).responseTimeoutArmed());
    if (stage == Stage::ReadUnderWay)
        return;
    // This record completes the file, and the engine falls back to state 1, where it was after the
    // wake-up.
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(engine(mainWindow).sessionState(), 1);
    if (stage == Stage::ReadBetweenFiles)
        return;
    // A single 0x04 byte ends the read session. No Ack is expected for it, so the test waits for
    // the closing lines in the log instead.
    m_device->write(QByteArray(1, 0x04));
    // The folder held the write sessions' file: the set is kept, and the
    // session's last lines say where, beside its summary.
    QTRY_COMPARE(linesBesideSummary(mainWindow).mid(linesBesideSummary(mainWindow).size() - 2),
                 QStringList({QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU"), keptGenerationLine(m_folder->path())}));
    QCOMPARE(engine(mainWindow).sessionState(), 0);
}

void SessionEnd::resetReturnsToIdle_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::newRow("idle") << Stage::Idle;
    QTest::newRow("read session just started") << Stage::ReadArmed;
    QTest::newRow("write session just started") << Stage::WriteArmed;
    QTest::newRow("read transfer under way") << Stage::ReadUnderWay;
    QTest::newRow("read session ended") << Stage::ReadEnded;
    QTest::newRow("write transfer under way") << Stage::WriteUnderWay;
}

// The program is brought to the stage, its screen is checked to differ from the idle one, and only
// then is Reset clicked. Without that middle step the idle check could pass on a Reset that did
// nothing.
void SessionEnd::resetReturnsToIdle()
{
    QFETCH(Stage, stage);

    ModalAnswerer operatorAtBoxes;
    // A box is expected just where a file is under way: ReadUnderWay yields a name and so one box,
    // ReadEnded yields an empty string and none. The answer has to be queued before the click,
    // since the box opens and is answered within it.
    const bool asked = !fileUnderWay(stage).isEmpty();
    if (asked)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(reach(mainWindow, stage));
    // An idle program already shows the idle texts, so a foreign line is added for Reset to
    // remove.
    if (stage == Stage::Idle)
        statusLog(mainWindow)->addItem(QStringLiteral("rewritten by Reset"));
    else
        NORVANE_CHECK(verifySessionLocked(mainWindow, stage != Stage::ReadEnded));
    // Something must be in the record log and on the progress bar beforehand, or their being empty
    // after Reset would prove nothing.
    if (stage == Stage::ReadUnderWay || stage == Stage::WriteUnderWay) {
        QVERIFY(recordLog(mainWindow)->count() > 0);
        QTRY_VERIFY(progressBar(mainWindow)->value() > 0);
    }

    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);

    // A file broken off by Reset is named under the idle texts.
    NORVANE_CHECK(verifyIdle(mainWindow, stage == Stage::ReadUnderWay ? QStringList{incompleteLine("1A370B05.01", true)} : QStringList{}));
    QCOMPARE(operatorAtBoxes.seen().size(), asked ? 1 : 0);
    // The device sees the line hang up, and the device is free again.
    if (stage != Stage::Idle)
        QVERIFY(m_device->hungUp());
    // A port that is still held refuses a second open, so this open succeeds only if the program
    // has let go of it.
    QSerialPort again;
    again.setPortName(m_device->slavePath());
    QVERIFY(again.open(QIODevice::ReadWrite));
    again.close();
    // A file being received keeps what had been written to it, apart from
    // the data files.
    if (stage == Stage::ReadUnderWay) {
        // Only the 40 bytes of the one record are there, without padding up to 512.
        QCOMPARE(QFileInfo(QDir(m_folder->path()).filePath("1A370B05.01.partial")).size(), 40);
        QVERIFY(!QFileInfo::exists(QDir(m_folder->path()).filePath("1A370B05.01")));
    }
    // In the completed file the first record takes up a full 512 bytes and the second its own 30,
    // so the size is 542.
    if (stage == Stage::ReadEnded)
        QCOMPARE(QFileInfo(QDir(m_folder->path()).filePath("1A370B05.01")).size(), 512 + 30);
}

// Reset clears the logs on screen; the session log keeps the session: its
// start, each file and whether it is complete, the time-out, the end.
void SessionEnd::sessionLogKeepsWhatResetClears()
{
    ModalAnswerer operatorAtBoxes;
    // The second file is cut.
    operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    const QString logPath = mainWindow.session().log().path();
    // The comparison below expects exactly one session's events, so lines left over from before
    // must go.
    QFile::remove(logPath);
    QVERIFY(logPath.startsWith(QCoreApplication::applicationDirPath()));

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    // This record completes the first file at once, hence size=30 complete=yes in the log. The
    // second file gets one record that leaves it open and is logged with size=40 complete=no.
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 02 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList events;
    // The leading space belongs to the suffix, so chopping it off leaves no trailing space on the
    // event.
    const QString ownProcess = QStringLiteral(" pid=%1").arg(QCoreApplication::applicationPid());
    // The newline that ends the last line yields one empty piece, which is skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        // Each line starts with its time and ends with the window's process.
        QString text = QString::fromUtf8(line);
        QVERIFY2(QDateTime::fromString(text.section(' ', 0, 0), Qt::ISODateWithMs).isValid(), qPrintable(text));
        QVERIFY2(text.endsWith(ownProcess), qPrintable(text));
        text.chop(ownProcess.size());
        // Everything after the first space is kept: a line made of the time, "session-end
        // by=reset" and the pid becomes "session-end by=reset".
        events << text.section(' ', 1);
    }
    // The start names the device the COM number stands for.
    QCOMPARE(events, (QStringList{
                         QStringLiteral("session-start direction=read port=COM1 device=%1 settle_ms=50 long_quiet_ms=500 folder=\"%2\"")
                             .arg(m_device->slavePath(), m_folder->path()),
                         "file-received name=1A370B05.01 size=30 complete=yes",
                         "file-received name=1A370B05.02 size=40 complete=no",
                         QStringLiteral("history text=\"%1\"").arg(keptGenerationLine(m_folder->path())),
                         "session-end by=reset",
                     }));
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
}

void SessionEnd::closingTheWindowClosesThePort_data()
{
    QTest::addColumn<bool>("byMenu");
    QTest::addColumn<Stage>("stage");
    QTest::newRow("close button, read transfer") << false << Stage::ReadUnderWay;
    QTest::newRow("close button, write transfer") << false << Stage::WriteUnderWay;
    QTest::newRow("Zamknij, read transfer") << true << Stage::ReadUnderWay;
    QTest::newRow("Zamknij, idle") << true << Stage::Idle;
}

void SessionEnd::closingTheWindowClosesThePort()
{
    QFETCH(bool, byMenu);
    QFETCH(Stage, stage);

    ModalAnswerer operatorAtBoxes;
    const bool asked = !fileUnderWay(stage).isEmpty();
    if (asked)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    NORVANE_CHECK(reach(mainWindow, stage));

    // trigger() returns nothing, so for the menu the outcome shows only in the checks below;
    // close() also reports whether the window accepted it.
    if (byMenu)
        closeAction(mainWindow)->trigger();
    else
        QVERIFY(mainWindow.close());

    QVERIFY(!mainWindow.isVisible());
    QVERIFY(!mainWindow.serialLine().isOpen());
    if (stage != Stage::Idle)
        QVERIFY(m_device->hungUp());
    QCOMPARE(operatorAtBoxes.seen().size(), asked ? 1 : 0);
}

// Each stage is crossed with each way of leaving. The three stages with a file under way get a Tak
// and a Nie row, the other five a single one: 3 x 4 x 2 + 5 x 4 = 44 rows.
void SessionEnd::cuttingAFileAsksFirst_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<bool>("answerYes");
    const std::pair<Stage, const char*> stages[] = {
        {Stage::Idle, "idle"},
        {Stage::ReadArmed, "read armed"},
        {Stage::ReadUnderWay, "file being received"},
        {Stage::ReadBetweenFiles, "read, between files"},
        {Stage::ReadEnded, "read ended"},
        {Stage::WriteArmed, "write armed"},
        {Stage::WriteUnderWay, "file being sent"},
        {Stage::WriteLastChunkOut, "last chunk not yet answered"},
    };
    const std::pair<Leave, const char*> leaves[] = {
        {Leave::ResetButton, "Reset"}, {Leave::F8, "F8"}, {Leave::CloseButton, "close button"}, {Leave::Zamknij, "Zamknij"}};
    for (const auto& [stage, stageName] : stages) {
        for (const auto& [leave, leaveName] : leaves) {
            // No box appears in these rows; true here stands for a leave that goes through, so
            // they share the checks of the Tak rows.
            if (fileUnderWay(stage).isEmpty()) {
                QTest::addRow("%s, %s", stageName, leaveName) << stage << leave << true;
            } else {
                QTest::addRow("%s, %s, Tak", stageName, leaveName) << stage << leave << true;
                QTest::addRow("%s, %s, Nie", stageName, leaveName) << stage << leave << false;
            }
        }
    }
}

// While a file is under way the operator is asked before it is cut, and
// "Nie" leaves the session as it was; at any other moment nothing is asked.
void SessionEnd::cuttingAFileAsksFirst()
{
    QFETCH(Stage, stage);
    QFETCH(Leave, leave);
    QFETCH(bool, answerYes);

    const QString file = fileUnderWay(stage);
    ModalAnswerer operatorAtBoxes;
    if (!file.isEmpty())
        operatorAtBoxes.thenBox(answerYes ? QMessageBox::Yes : QMessageBox::No);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // The F8 rows depend on keyboard input, which needs the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    NORVANE_CHECK(reach(mainWindow, stage));
    // The state is captured after reach() and before leaving, so that a Nie can be compared with
    // it. In the idle stage the port was never open, and then no hang-up is demanded.
    const bool portWasOpen = mainWindow.serialLine().isOpen();
    const int stateBefore = engine(mainWindow).sessionState();
    const QStringList linesBefore = statusLog(mainWindow)->lines();

    switch (leave) {
    case Leave::ResetButton:
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
        break;
    case Leave::F8:
        pressKey(&mainWindow, Qt::Key_F8);
        break;
    case Leave::CloseButton:
        // The result is ignored because a Nie makes the window refuse to close; the visibility
        // check below covers both outcomes.
        mainWindow.close();
        break;
    case Leave::Zamknij:
        closeAction(mainWindow)->trigger();
        break;
    }

    if (file.isEmpty()) {
        QVERIFY(operatorAtBoxes.seen().isEmpty());
    } else {
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        NORVANE_CHECK(verifyMessageBox(operatorAtBoxes.seen().constFirst(), QStringLiteral("Przerwanie sesji"),
                                       QStringLiteral("Trwa przesyłanie pliku %1. Przerwać sesję?").arg(file),
                                       QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
    }
    // Reset and F8 end the session but leave the window up, whereas the other two ways also hide
    // it.
    const bool closing = leave == Leave::CloseButton || leave == Leave::Zamknij;
    if (answerYes) {
        QVERIFY(!mainWindow.serialLine().isOpen());
        QCOMPARE(mainWindow.isVisible(), !closing);
        if (portWasOpen)
            QVERIFY(m_device->hungUp());
    } else {
        // Only rows with a file under way carry a Nie, so the port is known to have been open
        // here.
        QVERIFY(mainWindow.isVisible());
        QVERIFY(mainWindow.serialLine().isOpen());
        QCOMPARE(engine(mainWindow).sessionState(), stateBefore);
        QCOMPARE(statusLog(mainWindow)->lines(), linesBefore);
        NORVANE_CHECK(verifyControlsLocked(mainWindow));
    }
}

QTEST_MAIN(SessionEnd)
#include "tst_app_session_end.moc"
