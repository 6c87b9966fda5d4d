// Starting a read or a write session: the start texts, the question about old
// data files, a port that cannot be opened, a start while the port is open.
#include "session/NextStepTexts.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

const QString QuestionCaption = QStringLiteral("Nadpisywanie plików");
const QString QuestionText = QStringLiteral(
    "Znaleziono stare pliki z danymi we wskazanym folderze.\nCzy chcesz je nadpisać ?");

// An entry that ends in "/" becomes a folder, any other a file of a few bytes. A failed QVERIFY
// leaves only this function, so callers wrap it in NORVANE_CHECK.
void createEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QDir(folder).mkpath(entry);
            continue;
        }
        // The file object lives for one pass of the loop, so each file is closed and on disk
        // before the next one is made.
        QFile file(QDir(folder).filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old data");
    }
}

void verifyQuestion(const SeenModal& seen)
{
    verifyMessageBox(seen, QuestionCaption, QuestionText, QMessageBox::Question,
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
}

} // namespace

// Tests that need other settings write them before they build ProgramUnderTest, and old data files
// are put in place before the start that should find them. An answer must be queued before the
// click that raises its box, since the box is shown and answered inside that click.
class SessionStart : public ProgramFixture {
    Q_OBJECT

public:
    SessionStart()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void startShowsItsTexts_data();
    void startShowsItsTexts();
    void oldDataQuestion_data();
    void oldDataQuestion();
    void questionSpeaksPolish();
    void emptyWorkingFolderIsTheRoot();
    void answerNoReturnsToIdle_data();
    void answerNoReturnsToIdle();
    void filesOfAnEarlierSessionAreOldData();
    void bytesDuringTheQuestion_data();
    void bytesDuringTheQuestion();
    void deviceLostDuringTheQuestion();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void unusableWorkingFolder_data();
    void unusableWorkingFolder();
    void workingFolderNameNotUtf8_data();
    void workingFolderNameNotUtf8();
    void startWhilePortIsOpenDoesNothing_data();
    void startWhilePortIsOpenDoesNothing();
};

void SessionStart::startShowsItsTexts_data()
{
    QTest::addColumn<bool>("writeSession");
    QTest::newRow("read") << false;
    QTest::newRow("write") << true;
}

void SessionStart::startShowsItsTexts()
{
    QFETCH(bool, writeSession);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // A start rewrites the status log but must not move its selection; the row is remembered here
    // to compare with afterwards.
    const int selectedBefore = statusLog(mainWindow)->currentRow();

    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);

    NORVANE_CHECK(verifySessionLocked(mainWindow));
    QCOMPARE(statusLog(mainWindow)->lines(), writeSession ? writeStartLines() : readStartLines());
    QCOMPARE(statusLog(mainWindow)->currentRow(), selectedBefore);
    QCOMPARE(engine(mainWindow).writeMode(), writeSession);
    // The session is only armed: the engine stays in state 0 with nothing accumulated, and no
    // response time-out runs, until the device speaks.
    QCOMPARE(engine(mainWindow).sessionState(), 0);
    QCOMPARE(engine(mainWindow).accumulatedLength(), 0);
    QCOMPARE(progressBar(mainWindow)->value(), 0);
    QCOMPARE(recordLog(mainWindow)->count(), 0);
    QVERIFY(!sessionWaits(mainWindow).responseTimeoutArmed());
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

void SessionStart::oldDataQuestion_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("writeSession");
    QTest::addColumn<bool>("asks");

    // Which files count as old data is the session library's rule
    // (tests/session); here the window asks, or does not.
    QTest::newRow("one *.01 file") << QStringList{"1237AB0C.01"} << false << true;
    // A write session sends the data files: it never asks about them.
    QTest::newRow("write session, *.01 files") << QStringList{"1237AB0C.01", "00000000.01"} << true << false;
}

// An answer is queued only for rows that should ask. The box count is then checked both ways, so a
// write session that asked would fail just like a read session that did not.
void SessionStart::oldDataQuestion()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, writeSession);
    QFETCH(bool, asks);

    const QString folder = m_folder->path();
    NORVANE_CHECK(createEntries(folder, entries));
    ModalAnswerer operatorAtBoxes;
    if (asks)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // The question is about the folder shown in the edit, so that must be the folder holding the
    // entries.
    QCOMPARE(workingFolderEdit(mainWindow)->text(), folder);

    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), asks ? 1 : 0);
    if (asks)
        NORVANE_CHECK(verifyQuestion(operatorAtBoxes.seen().constFirst()));
    NORVANE_CHECK(verifySessionLocked(mainWindow));
    // After a Yes the log holds the same start texts as a start without a question.
    QCOMPARE(statusLog(mainWindow)->lines(), writeSession ? writeStartLines() : readStartLines());
    QCOMPARE(engine(mainWindow).writeMode(), writeSession);
    // Yes deletes nothing.
    for (const QString& entry : entries)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(entry)));
}

// The question's buttons speak the program's language, not Qt's English.
void SessionStart::questionSpeaksPolish()
{
    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    QStringList captions;
    // A plain thenBox() only presses a button, while this step must look at the box first. It
    // reports false for a widget that is not a message box.
    operatorAtBoxes.then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        // The captions are copied while the box is open, because its buttons cannot be relied on
        // once it has been answered.
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        // No keeps the session from starting, which is why the program is expected to be idle at
        // the end.
        box->button(QMessageBox::No)->click();
        return true;
    });
    ProgramUnderTest program;
    QTest::mouseClick(readButton(program.mainWindow), Qt::LeftButton);
    QTRY_COMPARE(operatorAtBoxes.stepsLeft(), 0);
    // The order of the buttons in a message box depends on the platform's style, so the captions
    // are sorted before they are compared.
    captions.sort();
    QCOMPARE(captions, (QStringList{"Nie", "Tak"}));
    NORVANE_CHECK(verifyIdle(program.mainWindow));
}

void SessionStart::emptyWorkingFolderIsTheRoot()
{
    // The root chosen in the folder dialog is saved as "/" and loads as "/";
    // the data files are joined to it, never to the current folder.
    if (!QDir::root().entryList({"*.01"}, QDir::Files).isEmpty())
        QSKIP("the root folder holds *.01 files");
    // This file is the bait: the test's folder becomes the current folder, so a program that
    // looked for old data there instead of in the root would ask about it.
    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder->path()));
    // The guard restores the current folder on every way out, including a failed check that
    // returns early; otherwise later tests would run in the wrong folder.
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
    writeSettings(standardSettings("/", {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(workingFolderEdit(mainWindow)->text(), QStringLiteral("/"));

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);

    QVERIFY2(operatorAtBoxes.seen().isEmpty(), "asked about the files of the current folder");
    NORVANE_CHECK(verifySessionLocked(mainWindow));
}

void SessionStart::answerNoReturnsToIdle_data()
{
    QTest::addColumn<bool>("previousWasWrite");
    QTest::newRow("first session of the run") << false;
    QTest::newRow("after a write session") << true;
}

// The port is opened before the question is put, so No has to close it again, and the device must
// see the hang-up. The second row shows that a refused start also leaves the engine's direction
// alone.
void SessionStart::answerNoReturnsToIdle()
{
    QFETCH(bool, previousWasWrite);

    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::No);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // The write session raises no question although a .01 file is present, so the one queued
    // answer is still there for the read below. It leaves writeMode() true even after Reset.
    if (previousWasWrite) {
        writeButton(mainWindow)->click();
        resetButton(mainWindow)->click();
    }

    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyQuestion(operatorAtBoxes.seen().constFirst()));
    NORVANE_CHECK(verifyIdle(mainWindow));
    // Below the idle texts, what the operator may do instead.
    QCOMPARE(statusLog(mainWindow)->lines(), idleLines() << oldDataKeptNextStep());
    QVERIFY(m_device->hungUp());
    // The direction is set only by a start that goes through.
    QCOMPARE(engine(mainWindow).writeMode(), previousWasWrite);
    QVERIFY(QFileInfo::exists(QDir(m_folder->path()).filePath("1237AB0C.01")));
}

// The first session makes the file itself instead of having it placed by the test. The second
// start must then treat the program's own output like any other old data.
void SessionStart::filesOfAnEarlierSessionAreOldData()
{
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::No);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    readButton(mainWindow)->click();
    // The folder holds no .01 file yet, so the first start goes straight through.
    QVERIFY(operatorAtBoxes.seen().isEmpty());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    // The header bytes 0A 10 01 0B 0C name the file 0A100B0C.01.
    m_device->write(fileHeader(hex("0A 10 01 0B 0C")));
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first zero and hold one byte instead of six.
    m_device->write(QByteArray("\x01\x00\x00\x00\x00\x00", 6));
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    // The file already has its final name, not a .partial one, so Reset has nothing to cut and
    // asks nothing. The only box counted below is the one from the second start.
    QVERIFY(QFileInfo::exists(QDir(m_folder->path()).filePath("0A100B0C.01")));
    resetButton(mainWindow)->click();

    readButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyQuestion(operatorAtBoxes.seen().constFirst()));
    NORVANE_CHECK(verifyIdle(mainWindow));
}

void SessionStart::deviceLostDuringTheQuestion()
{
    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    // The callback runs while the box is open, before Yes is pressed. It waits until the program
    // has noticed the loss, so the Yes always meets a port that is already closed.
    operatorAtBoxes.thenBox(QMessageBox::Yes, [&] {
        // The adapter is pulled while the operator still reads the question.
        m_device->closeMaster();
        QTRY_VERIFY(!mainWindow.serialLine().isOpen());
    });
    readButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    // No session starts on a port that is gone; the operator is told why.
    QVERIFY(!mainWindow.serialLine().isOpen());
    // Yes alone does not start a session: the read button stays usable and the progress bar
    // hidden, as when idle.
    QVERIFY(readButton(mainWindow)->isEnabled());
    QVERIFY(progressBar(mainWindow)->isHidden());
    QCOMPARE(statusLog(mainWindow)->lines(), idleLines() << QString::fromUtf8(ConnectionLostText)
                                                 << windowNextStep(SessionEndKind::LineLost, false));
}

void SessionStart::bytesDuringTheQuestion_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// Bytes that arrive during the question must be held back from the engine. After Yes they count as
// the start of the new session, and after No they are dropped for good.
void SessionStart::bytesDuringTheQuestion()
{
    QFETCH(bool, answerYes);

    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    // This starts out false, so the test also fails if the callback never runs.
    bool heldWhileAsking = false;
    operatorAtBoxes.thenBox(answerYes ? QMessageBox::Yes : QMessageBox::No, [&] {
        // The device wakes the PC while the operator still reads the question.
        m_device->write(wakeUp());
        // The block is first seen waiting on the line and then seen gone, which proves that the
        // port has read it. Only then does an untouched engine mean that the bytes are being held.
        QVERIFY(m_device->waitPending(512));
        QTRY_COMPARE(m_device->pending(), 0); // the port has taken them
        // This gives the event loop time to pass the bytes on wrongly, if it were going to.
        QTest::qWait(50);
        heldWhileAsking = engine(mainWindow).accumulatedLength() == 0 && engine(mainWindow).sessionState() == 0
                          && m_device->readNow().isEmpty();
    });
    // A descriptor of the test's own shows when the port has taken the bytes.
    QVERIFY(m_device->holdSlave());

    readButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QVERIFY2(heldWhileAsking, "the bytes reached the engine before the answer");
    if (answerYes) {
        // Taken in the read direction after the start texts: the wake-up
        // block clears the status log and is answered.
        QCOMPARE(m_device->read(1), QByteArray("\x06"));
        // State 1 shows that the held wake-up block was processed, and the empty log that this
        // happened after the start texts were written, since the block cleared them.
        QCOMPARE(engine(mainWindow).sessionState(), 1);
        QCOMPARE(statusLog(mainWindow)->count(), 0);
        NORVANE_CHECK(verifySessionLocked(mainWindow));
    } else {
        // Bytes delivered late would show up within this wait, as an answer to the device or a
        // change from the idle screen.
        QTest::qWait(50);
        NORVANE_CHECK(verifyIdle(mainWindow));
        QVERIFY(m_device->readNow().isEmpty());
        // Nor does the next session get them.
        writeButton(mainWindow)->click();
        QVERIFY(mainWindow.serialLine().isOpen());
        QTest::qWait(50);
        // A leftover from the refused start would appear here as accumulated bytes, or as an Ack
        // sent to a device that has said nothing in this session.
        QCOMPARE(engine(mainWindow).accumulatedLength(), 0);
        QVERIFY(m_device->readNow().isEmpty());
    }
}

void SessionStart::portCannotBeOpened_data()
{
    QTest::addColumn<QString>("device"); // what COM1 leads to; "@" stands for the test's folder
    QTest::addColumn<bool>("writeSession");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("cause"); // %1: the pseudo-terminal, %2: this process's holder text
    // The first line separates two kinds of failure: a port that is in use by someone else, and
    // every other reason for not opening it.
    const QString notOpened = QStringLiteral("Nie można otworzyć portu szeregowego COM1.");
    const QString heldByAnother = QStringLiteral("Port szeregowy został już otwarty\nprzez inną aplikację.");
    QTest::newRow("missing device, read")
        << "@/no-such-tty" << false << notOpened << "Nie ma urządzenia @/no-such-tty (COM1).";
    QTest::newRow("missing device, write")
        << "@/no-such-tty" << true << notOpened << "Nie ma urządzenia @/no-such-tty (COM1).";
    // "held" is not a path but a mark for the test, which then opens the pseudo-terminal itself to
    // keep it busy.
    QTest::newRow("busy with a holder, read") << "held" << false << heldByAnother << "Port %1 jest zajęty przez %2.";
    QTest::newRow("busy with a holder, write") << "held" << true << heldByAnother << "Port %1 jest zajęty przez %2.";
    // A device that takes no serial line settings: the system refuses them.
    QTest::newRow("refused setting") << "/dev/null" << false << notOpened
                                     << "Nie można otworzyć /dev/null: to nie jest terminal.";
    QTest::newRow("not a serial device")
        << "@/plain" << true << notOpened << "@/plain (COM1) nie jest urządzeniem szeregowym, lecz zwykłym plikiem.";
}

// The box's first line names the kind of failure, the line below it the cause.
void SessionStart::portCannotBeOpened()
{
    QFETCH(QString, device);
    QFETCH(bool, writeSession);
    QFETCH(QString, firstLine);
    QFETCH(QString, cause);

    // This port is declared at the top of the test so that it stays open, and the device busy,
    // until the last check.
    QSerialPort other;
    // The held rows keep the standard settings. The others point COM1 at the row's device, where
    // "@" becomes the test's folder; /dev/null contains no "@" and passes through unchanged.
    if (device == "held") {
        other.setPortName(m_device->slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
    } else {
        device.replace("@", m_folder->path());
        // The regular file serves the "@/plain" row; "@/no-such-tty" is never created.
        NORVANE_CHECK(createEntries(m_folder->path(), {"plain"}));
        writeSettings(standardSettings(m_folder->path(), {{"COM1", device}}));
    }
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);

    // The test's own process holds the port, so the box must name this process. Linux keeps only
    // 15 characters of a process name, hence the cut: tst_app_session_start would be shown as
    // tst_app_session.
    const QString holder = QStringLiteral("proces %1 (%2)")
                               .arg(QString::number(QCoreApplication::applicationPid()),
                                    QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    cause.replace("@", m_folder->path());
    // Only the text of the held rows has the %1 and %2 places; calling arg() on the others would
    // just produce warnings.
    if (device == "held")
        cause = cause.arg(m_device->slavePath(), holder);
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen().constFirst(), "Błąd otwarcia COM", firstLine + "\n" + cause));
    NORVANE_CHECK(verifyIdle(mainWindow));
    // This holds for the write rows too: a start that fails at the port does not set the
    // direction.
    QVERIFY(!engine(mainWindow).writeMode());
    // The failed attempt must not disturb the one who holds the port.
    if (device == "held")
        QVERIFY(other.isOpen());
}

void SessionStart::unusableWorkingFolder_data()
{
    QTest::addColumn<bool>("writeSession");
    QTest::addColumn<QString>("folder"); // "@" stands for the test's folder
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("problem");
    // Every problem a folder can have is the session library's rule
    // (tests/session); here the window refuses one for each direction.
    QTest::newRow("read, missing") << false << "@/gone" << "folder roboczy \"@/gone\"" << "nie istnieje";
    QTest::newRow("write, a file") << true << "@/plain" << "folder roboczy \"@/plain\"" << "nie jest folderem";
}

// A session never starts on a folder it cannot use: the box says which folder
// and why, the port stays closed and nothing is created anywhere.
void SessionStart::unusableWorkingFolder()
{
    QFETCH(bool, writeSession);
    QFETCH(QString, folder);
    QFETCH(QString, named);
    QFETCH(QString, problem);
    folder.replace("@", m_folder->path());
    named.replace("@", m_folder->path());
    // "plain" is the file that the write row names as its folder. "@/gone" is left uncreated on
    // purpose.
    NORVANE_CHECK(createEntries(m_folder->path(), {"plain"}));
    const QString current = QDir::currentPath();
    // With the test's folder as the current one, anything the program created under a relative
    // name would turn up in the listing at the end.
    QVERIFY(QDir::setCurrent(m_folder->path()));
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
    writeSettings(standardSettings(folder, {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // The folder is also put into the edit directly, so the start meets it whatever the program
    // made of the settings.
    workingFolderEdit(mainWindow)->setText(folder);

    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyErrorBox(
        operatorAtBoxes.seen().constFirst(), "Folder roboczy",
        QStringLiteral("Nie można rozpocząć sesji: %1 %2.\nWybierz folder roboczy przyciskiem \"...\".")
            .arg(named, problem)));
    NORVANE_CHECK(verifyIdle(mainWindow));
    // Exactly the one file made above may be left, so a created "gone" folder or a stray data file
    // would fail the test.
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
}

// The last row has no such folder on disk and still expects the same box: the unusable name is
// reported before the missing folder.
void SessionStart::workingFolderNameNotUtf8_data()
{
    QTest::addColumn<bool>("writeSession");
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("read, the folder there") << false << true;
    QTest::newRow("write, the folder there") << true << true;
    QTest::newRow("read, no such folder") << false << false;
}

// DefaultDir names a folder in bytes that are not UTF-8 (kestro.ini is read
// as UTF-8): the box says so, rather than that the folder does not exist.
void SessionStart::workingFolderNameNotUtf8()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, writeSession);
    QFETCH(bool, folderExists);
    // The literal is split after \xf3 because a hex escape takes in every hex digit that follows,
    // and the "d" is one. The byte \xb3 cannot begin a UTF-8 character, which makes the name
    // invalid.
    const QByteArray folder = QFile::encodeName(m_folder->path()) + "/kasa-\xb3\xf3" "d\xbc";
    // The folder is made with the system call because the raw bytes have to reach the file system
    // as they are, without a detour through QString.
    if (folderExists)
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    // The settings are built around a plain placeholder, and the raw bytes are swapped in
    // afterwards in the finished byte array, so no text conversion can alter them.
    QByteArray settings = standardSettings("/placeholder", {{"COM1", m_device->slavePath()}});
    settings.replace("/placeholder", folder);
    writeSettings(settings);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // Decoding has put replacement characters in place of the bad bytes. The box is expected to
    // quote the name in this form, so the shown text is reused in the comparison.
    const QString shown = workingFolderEdit(mainWindow)->text();
    QVERIFY(shown.contains(QChar::ReplacementCharacter));

    QTest::mouseClick(writeSession ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyErrorBox(
        operatorAtBoxes.seen().constFirst(), "Folder roboczy",
        QStringLiteral("Nie można rozpocząć sesji: folder roboczy \"%1\" ma nazwę, która nie jest poprawnym "
                       "tekstem UTF-8; program nie może użyć takiego folderu.\n"
                       "Wybierz folder roboczy przyciskiem \"...\".")
            .arg(shown)));
    NORVANE_CHECK(verifyIdle(mainWindow));
#else
    QSKIP("Needs file names of raw bytes");
#endif
}

void SessionStart::startWhilePortIsOpenDoesNothing_data()
{
    QTest::addColumn<bool>("firstWrite");
    QTest::addColumn<bool>("secondWrite");
    QTest::newRow("read, then read") << false << false;
    QTest::newRow("read, then write") << false << true;
    QTest::newRow("write, then read") << true << false;
    QTest::newRow("write, then write") << true << true;
}

// The second start must stop at the open port. Anything it did beyond that would show: a question,
// new start texts, a changed direction or a changed engine state.
void SessionStart::startWhilePortIsOpenDoesNothing()
{
    QFETCH(bool, firstWrite);
    QFETCH(bool, secondWrite);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    (firstWrite ? writeButton(mainWindow) : readButton(mainWindow))->click();
    QVERIFY(mainWindow.serialLine().isOpen());
    // The wake-up moves the engine to state 1 and clears the log, so a restart to state 0 could
    // not go unnoticed.
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    // The marker becomes the only line in the log, and start texts would replace or follow it.
    statusLog(mainWindow)->addItem(QStringLiteral("marker"));
    // The file is created only now; had it been there earlier, the first read start would have
    // asked about it.
    NORVANE_CHECK(createEntries(m_folder->path(), {"1237AB0C.01"}));

    // The buttons are disabled now, so the handler is called as such. Old
    // data would make a read start ask, were it to get that far.
    secondWrite ? mainWindow.sessionControls().startWriteSession() : mainWindow.sessionControls().startReadSession();

    QVERIFY(operatorAtBoxes.seen().isEmpty());
    QCOMPARE(statusLog(mainWindow)->lines(), QStringList{"marker"});
    // The direction is still that of the first start, also in the two rows where the second start
    // asks for the other one.
    QCOMPARE(engine(mainWindow).writeMode(), firstWrite);
    QCOMPARE(engine(mainWindow).sessionState(), 1);
    NORVANE_CHECK(verifySessionLocked(mainWindow));
}

QTEST_MAIN(SessionStart)
#include "tst_app_session_start.moc"
