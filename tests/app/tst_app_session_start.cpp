// Starting a read or a write session: the start texts, the question about old
// data files, a port that cannot be opened, a start while the port is open.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "ModalAnswerer.h"
#include "ProgramUnderTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QString QuestionCaption = QStringLiteral("Nadpisywanie plików");
const QString QuestionText = QStringLiteral(
    "Znaleziono stare pliki z danymi we wskazanym folderze.\nCzy chcesz je nadpisać ?");

void CreateEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QDir(folder).mkpath(entry);
            continue;
        }
        QFile file(QDir(folder).filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old data");
    }
}

void VerifyQuestion(const SeenModal& seen)
{
    QCOMPARE(seen.caption, QuestionCaption);
    QCOMPARE(seen.text, QuestionText);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(seen.defaultButton, QMessageBox::Yes);
}

} // namespace

class SessionStart : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startShowsItsTexts_data();
    void startShowsItsTexts();
    void oldDataQuestion_data();
    void oldDataQuestion();
    void questionSpeaksPolish();
    void emptyWorkingFolderIsTheRoot();
    void answerNoReturnsToIdle_data();
    void answerNoReturnsToIdle();
    void filesOfAnEarlierSessionAreOldData();
    void writeSessionNeverAsks();
    void bytesDuringTheQuestion_data();
    void bytesDuringTheQuestion();
    void deviceLostDuringTheQuestion();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void unusableWorkingFolder_data();
    void unusableWorkingFolder();
    void startWhilePortIsOpenDoesNothing_data();
    void startWhilePortIsOpenDoesNothing();

private:
    QString Folder() const { return m_folder->path(); }
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;
};

void SessionStart::initTestCase()
{
    SetUpApplicationAsProgram();
}

void SessionStart::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->isValid());
    WriteSettings(StandardSettings(Folder(), {{"COM1", m_device->slavePath()}}));
}

void SessionStart::cleanup()
{
    m_device.reset();
    m_folder.reset();
}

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
    const int selectedBefore = mainWindow.statusLog()->currentRow();

    QTest::mouseClick(writeSession ? mainWindow.writeButton() : mainWindow.readButton(), Qt::LeftButton);

    NORVANE_CHECK(VerifySessionLocked(mainWindow));
    QCOMPARE(Lines(mainWindow.statusLog()), writeSession ? WriteStartLines() : ReadStartLines());
    QCOMPARE(mainWindow.statusLog()->currentRow(), selectedBefore);
    QCOMPARE(mainWindow.engine().writeMode(), writeSession);
    QCOMPARE(mainWindow.engine().sessionState(), 0);
    QCOMPARE(mainWindow.engine().accumulatedLength(), 0);
    QCOMPARE(mainWindow.progressBar()->value(), 0);
    QCOMPARE(mainWindow.recordLog()->count(), 0);
    QVERIFY(!mainWindow.responseTimer()->isActive());
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void SessionStart::oldDataQuestion_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("asks");

    QTest::newRow("one *.01 file") << QStringList{"1237AB0C.01"} << true;
    QTest::newRow("*.01 among *.02") << QStringList{"00000000.02", "0A0B0C0D.01"} << true;
    QTest::newRow("only *.02 files") << QStringList{"1237AB0C.02", "00000000.02"} << false;
    QTest::newRow("empty folder") << QStringList{} << false;
    QTest::newRow("hidden .x.01 file") << QStringList{".x.01"} << false;
    QTest::newRow("folder named *.01") << QStringList{"1237AB0C.01/"} << false;
    QTest::newRow("longer extension") << QStringList{"1237AB0C.011", "a.01.bak"} << false;
    // What an incomplete file left behind is no data file.
    QTest::newRow("part of an incomplete file") << QStringList{"1237AB0C.01.partial"} << false;
}

void SessionStart::oldDataQuestion()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, asks);

    const QString folder = Folder();
    NORVANE_CHECK(CreateEntries(folder, entries));
    WriteSettings(StandardSettings(folder, {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    if (asks)
        operatorAtBoxes.ThenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(mainWindow.workingFolderEdit()->text(), folder);

    QTest::mouseClick(mainWindow.readButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), asks ? 1 : 0);
    if (asks)
        NORVANE_CHECK(VerifyQuestion(operatorAtBoxes.Seen().constFirst()));
    NORVANE_CHECK(VerifySessionLocked(mainWindow));
    QCOMPARE(Lines(mainWindow.statusLog()), ReadStartLines());
    QVERIFY(!mainWindow.engine().writeMode());
    // Yes deletes nothing.
    for (const QString& entry : entries)
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(entry)));
}

// The question's buttons speak the program's language, not Qt's English.
void SessionStart::questionSpeaksPolish()
{
    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    QStringList captions;
    operatorAtBoxes.Then([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        box->button(QMessageBox::No)->click();
        return true;
    });
    ProgramUnderTest program;
    QTest::mouseClick(program.mainWindow.readButton(), Qt::LeftButton);
    QTRY_COMPARE(operatorAtBoxes.StepsLeft(), 0);
    captions.sort();
    QCOMPARE(captions, (QStringList{"Nie", "Tak"}));
    NORVANE_CHECK(VerifyIdle(program.mainWindow));
}

void SessionStart::emptyWorkingFolderIsTheRoot()
{
    // The root chosen in the folder dialog is saved as "/" and loads as "/";
    // the data files are joined to it, never to the current folder.
    if (!QDir::root().entryList({"*.01"}, QDir::Files).isEmpty())
        QSKIP("the root folder holds *.01 files");
    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Folder()));
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
    WriteSettings(StandardSettings("/", {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QCOMPARE(mainWindow.workingFolderEdit()->text(), QStringLiteral("/"));

    QTest::mouseClick(mainWindow.readButton(), Qt::LeftButton);

    QVERIFY2(operatorAtBoxes.Seen().isEmpty(), "asked about the files of the current folder");
    NORVANE_CHECK(VerifySessionLocked(mainWindow));
}

void SessionStart::answerNoReturnsToIdle_data()
{
    QTest::addColumn<bool>("previousWasWrite");
    QTest::newRow("first session of the run") << false;
    QTest::newRow("after a write session") << true;
}

void SessionStart::answerNoReturnsToIdle()
{
    QFETCH(bool, previousWasWrite);

    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::No);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    if (previousWasWrite) {
        mainWindow.writeButton()->click();
        mainWindow.resetButton()->click();
    }

    QTest::mouseClick(mainWindow.readButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    NORVANE_CHECK(VerifyQuestion(operatorAtBoxes.Seen().constFirst()));
    NORVANE_CHECK(VerifyIdle(mainWindow));
    QVERIFY(m_device->hungUp());
    // The direction is set only by a start that goes through.
    QCOMPARE(mainWindow.engine().writeMode(), previousWasWrite);
    QVERIFY(QFileInfo::exists(QDir(Folder()).filePath("1237AB0C.01")));
}

void SessionStart::filesOfAnEarlierSessionAreOldData()
{
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::No);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    mainWindow.readButton()->click();
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    m_device->write(fileHeader(hex("0A 10 01 0B 0C")));
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    m_device->write(QByteArray("\x01\x00\x00\x00\x00\x00", 6));
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    QVERIFY(QFileInfo::exists(QDir(Folder()).filePath("0A100B0C.01")));
    mainWindow.resetButton()->click();

    mainWindow.readButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    NORVANE_CHECK(VerifyQuestion(operatorAtBoxes.Seen().constFirst()));
    NORVANE_CHECK(VerifyIdle(mainWindow));
}

void SessionStart::writeSessionNeverAsks()
{
    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01", "00000000.01"}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.writeButton(), Qt::LeftButton);

    QVERIFY(operatorAtBoxes.Seen().isEmpty());
    NORVANE_CHECK(VerifySessionLocked(mainWindow));
    QCOMPARE(Lines(mainWindow.statusLog()), WriteStartLines());
    QVERIFY(mainWindow.engine().writeMode());
}

void SessionStart::deviceLostDuringTheQuestion()
{
    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    operatorAtBoxes.ThenBox(QMessageBox::Yes, [&] {
        // The adapter is pulled while the operator still reads the question.
        m_device->closeMaster();
        QTRY_VERIFY(!mainWindow.serialLine().isOpen());
    });
    mainWindow.readButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    // No session starts on a port that is gone; the operator is told why.
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(mainWindow.readButton()->isEnabled());
    QVERIFY(mainWindow.progressBar()->isHidden());
    QCOMPARE(Lines(mainWindow.statusLog()), IdleLines() << QString::fromUtf8(ConnectionLostText));
}

void SessionStart::bytesDuringTheQuestion_data()
{
    QTest::addColumn<bool>("answerYes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void SessionStart::bytesDuringTheQuestion()
{
    QFETCH(bool, answerYes);

    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    bool heldWhileAsking = false;
    operatorAtBoxes.ThenBox(answerYes ? QMessageBox::Yes : QMessageBox::No, [&] {
        // The device wakes the PC while the operator still reads the question.
        m_device->write(wakeUp());
        QVERIFY(m_device->waitPending(512));
        QTRY_COMPARE(m_device->pending(), 0); // the port has taken them
        QTest::qWait(50);
        heldWhileAsking = mainWindow.engine().accumulatedLength() == 0 && mainWindow.engine().sessionState() == 0
                          && m_device->readNow().isEmpty();
    });
    // A descriptor of the test's own shows when the port has taken the bytes.
    QVERIFY(m_device->holdSlave());

    mainWindow.readButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QVERIFY2(heldWhileAsking, "the bytes reached the engine before the answer");
    if (answerYes) {
        // Taken in the read direction after the start texts: the wake-up
        // block clears the status log and is answered.
        QCOMPARE(m_device->read(1), QByteArray("\x06"));
        QCOMPARE(mainWindow.engine().sessionState(), 1);
        QCOMPARE(mainWindow.statusLog()->count(), 0);
        NORVANE_CHECK(VerifySessionLocked(mainWindow));
    } else {
        QTest::qWait(50);
        NORVANE_CHECK(VerifyIdle(mainWindow));
        QVERIFY(m_device->readNow().isEmpty());
        // Nor does the next session get them.
        mainWindow.writeButton()->click();
        QVERIFY(mainWindow.serialLine().isOpen());
        QTest::qWait(50);
        QCOMPARE(mainWindow.engine().accumulatedLength(), 0);
        QVERIFY(m_device->readNow().isEmpty());
    }
}

void SessionStart::portCannotBeOpened_data()
{
    QTest::addColumn<bool>("heldByAnother");
    QTest::addColumn<bool>("writeSession");
    QTest::newRow("missing device, read") << false << false;
    QTest::newRow("missing device, write") << false << true;
    QTest::newRow("device in use, read") << true << false;
    QTest::newRow("device in use, write") << true << true;
}

void SessionStart::portCannotBeOpened()
{
    QFETCH(bool, heldByAnother);
    QFETCH(bool, writeSession);

    QSerialPort other;
    if (heldByAnother) {
        other.setPortName(m_device->slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
    } else {
        WriteSettings(StandardSettings(Folder(), {{"COM1", Folder() + "/no-such-tty"}}));
    }
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(writeSession ? mainWindow.writeButton() : mainWindow.readButton(), Qt::LeftButton);

    // Below the box's own two lines, the one line that says why.
    const QString cause =
        heldByAnother
            ? QStringLiteral("Port %1 jest zajęty przez proces %2 (%3).")
                  .arg(m_device->slavePath(), QString::number(QCoreApplication::applicationPid()),
                       QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15))
            : QStringLiteral("Nie ma urządzenia %1/no-such-tty (COM1).").arg(Folder());
    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    const SeenModal& box = operatorAtBoxes.Seen().constFirst();
    QCOMPARE(box.caption, QStringLiteral("Błąd otwarcia COM"));
    QCOMPARE(box.text,
             QStringLiteral("Port szeregowy został już otwarty\nprzez inną aplikację.\n") + cause);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    NORVANE_CHECK(VerifyIdle(mainWindow));
    QVERIFY(!mainWindow.engine().writeMode());
    if (heldByAnother)
        QVERIFY(other.isOpen());
}

void SessionStart::unusableWorkingFolder_data()
{
    QTest::addColumn<QString>("folder"); // "@" stands for the test's folder
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("problem");
    QTest::newRow("empty") << "" << "folder roboczy" << "nie został wybrany";
    QTest::newRow("relative") << "dane" << "folder roboczy \"dane\"" << "nie jest ścieżką bezwzględną";
    QTest::newRow("drive of another system") << "c:" << "folder roboczy \"c:\"" << "nie jest ścieżką bezwzględną";
    QTest::newRow("missing") << "@/gone" << "folder roboczy \"@/gone\"" << "nie istnieje";
    QTest::newRow("a file") << "@/plain" << "folder roboczy \"@/plain\"" << "nie jest folderem";
}

// A session never starts on a folder it cannot use: the box says which folder
// and why, the port stays closed and nothing is created anywhere.
void SessionStart::unusableWorkingFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, named);
    QFETCH(QString, problem);
    folder.replace("@", Folder());
    named.replace("@", Folder());
    NORVANE_CHECK(CreateEntries(Folder(), {"plain"}));
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(Folder()));
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });

    for (bool writeSession : {false, true}) {
        WriteSettings(StandardSettings(folder, {{"COM1", m_device->slavePath()}}));
        ModalAnswerer operatorAtBoxes;
        operatorAtBoxes.ThenBox(QMessageBox::Ok);
        ProgramUnderTest program;
        MainWindow& mainWindow = program.mainWindow;
        mainWindow.workingFolderEdit()->setText(folder);
        QTest::mouseClick(writeSession ? mainWindow.writeButton() : mainWindow.readButton(), Qt::LeftButton);

        QCOMPARE(operatorAtBoxes.Seen().size(), 1);
        const SeenModal& box = operatorAtBoxes.Seen().constFirst();
        QCOMPARE(box.caption, QStringLiteral("Folder roboczy"));
        QCOMPARE(box.text, QStringLiteral("Nie można rozpocząć sesji: %1 %2.\nWybierz folder roboczy przyciskiem \"...\".")
                               .arg(named, problem));
        QCOMPARE(box.icon, QMessageBox::Critical);
        NORVANE_CHECK(VerifyIdle(mainWindow));
        QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
    }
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

void SessionStart::startWhilePortIsOpenDoesNothing()
{
    QFETCH(bool, firstWrite);
    QFETCH(bool, secondWrite);

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    (firstWrite ? mainWindow.writeButton() : mainWindow.readButton())->click();
    QVERIFY(mainWindow.serialLine().isOpen());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), QByteArray("\x06"));
    mainWindow.statusLog()->addItem(QStringLiteral("marker"));
    NORVANE_CHECK(CreateEntries(Folder(), {"1237AB0C.01"}));

    // The buttons are disabled now, so the handler is called as such. Old
    // data would make a read start ask, were it to get that far.
    secondWrite ? mainWindow.startWriteSession() : mainWindow.startReadSession();

    QVERIFY(operatorAtBoxes.Seen().isEmpty());
    QCOMPARE(Lines(mainWindow.statusLog()), QStringList{"marker"});
    QCOMPARE(mainWindow.engine().writeMode(), firstWrite);
    QCOMPARE(mainWindow.engine().sessionState(), 1);
    NORVANE_CHECK(VerifySessionLocked(mainWindow));
}

QTEST_MAIN(SessionStart)
#include "tst_app_session_start.moc"
