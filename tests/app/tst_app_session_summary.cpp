// What the window shows of a session as a whole: one summary line in the
// status log for each way a session ends, and the progress bar naming the
// file under way with its bytes.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/SummaryLine.h"

#include "session/NextStepTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const QString ReadEnd = QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU");
const QString WriteEnd = QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU");
const QString Lost = QStringLiteral("Utracono połączenie z portem szeregowym.");

// How the session ends.
enum class Ending {
    ReadDeviceEnd,     // EOT after two files
    ReadLineLost,      // the adapter pulled in the middle of the second file
    ReadResetMidFile,  // Reset (answered Tak) in the middle of the second file
    ReadResetAfterEnd, // Reset after the device's end
    WriteClosing,      // one file sent, one missing, then the closing message
    WriteResetArmed,   // Reset before the device began: no session, no summary
};

struct Expected {
    QStringList linesBeforeSummary; // the status log down to the summary, or all of it with none
    int files = 0;
    QStringList completeFiles;      // on disk, their sizes summed
    QStringList incomplete;
    QStringList missing;
    QString nextStep;               // below the summary, where the end has one
};

} // namespace

Q_DECLARE_METATYPE(Ending)

class SessionSummaryTest : public ProgramFixture {
    Q_OBJECT

public:
    SessionSummaryTest()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void init();
    void summaryForEachEnding_data();
    void summaryForEachEnding();
    void progressBarNamesTheFile();

private:
    QString folderFile(const QString& name) const { return QDir(m_folder->path()).filePath(name); }
    void sendFirstFile(const MainWindow& mainWindow);
};

void SessionSummaryTest::init()
{
    NORVANE_CHECK(ProgramFixture::init());
    QFile file(folderFile("0A370B0C.02"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(recordFrame(20, 0x03, 0, 0x001234, 1) + QByteArray(492, '\0') + QByteArray(100, 'x'));
}

// Wake-up, then file 1A370B05.01 whole: two frames, 512 + 30 bytes on disk.
void SessionSummaryTest::sendFirstFile(const MainWindow& mainWindow)
{
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(engine(mainWindow).sessionState(), 1);
}

void SessionSummaryTest::summaryForEachEnding_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("leftover");
    QTest::newRow("read, device's end") << Ending::ReadDeviceEnd << false;
    QTest::newRow("read, device's end, .partial of an earlier session") << Ending::ReadDeviceEnd << true;
    QTest::newRow("read, line lost in a file") << Ending::ReadLineLost << false;
    QTest::newRow("read, Reset in a file") << Ending::ReadResetMidFile << true;
    QTest::newRow("read, Reset after the device's end") << Ending::ReadResetAfterEnd << false;
    QTest::newRow("write, closing message") << Ending::WriteClosing << false;
    QTest::newRow("write, Reset before the device began") << Ending::WriteResetArmed << true;
}

void SessionSummaryTest::summaryForEachEnding()
{
    QFETCH(Ending, ending);
    QFETCH(bool, leftover);

    // A staging copy that an earlier run left behind.
    const QString earlier = QStringLiteral("0B0B0B0B.01.partial");
    if (leftover) {
        QFile file(folderFile(earlier));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40, 'p'));
    }
    ModalAnswerer operatorAtBoxes;
    if (ending == Ending::ReadResetMidFile)
        operatorAtBoxes.thenBox(QMessageBox::Yes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    const bool write = ending == Ending::WriteClosing || ending == Ending::WriteResetArmed;
    QTest::mouseClick(write ? writeButton(mainWindow) : readButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());

    Expected expected;
    const QString first = QStringLiteral("1A370B05.01");
    const QString second = QStringLiteral("1A370B05.02");
    switch (ending) {
    case Ending::ReadDeviceEnd:
    case Ending::ReadResetAfterEnd:
        NORVANE_CHECK(sendFirstFile(mainWindow));
        m_device->write(fileHeader(hex("1A 37 02 0B 05")));
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(frame(20, 0x03, 3));
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(QByteArray(1, 0x04));
        QTRY_COMPARE(engine(mainWindow).sessionState(), 0);
        expected.linesBeforeSummary = {"Zapis do pliku " + first, "Zapis do pliku " + second, ReadEnd};
        expected.completeFiles = {first, second};
        expected.nextStep = windowNextStep(SessionEndKind::DeviceEnded, false);
        if (ending == Ending::ReadResetAfterEnd) {
            QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
            expected.linesBeforeSummary = idleLines();
            expected.nextStep.clear();
        }
        break;
    case Ending::ReadLineLost:
    case Ending::ReadResetMidFile:
        NORVANE_CHECK(sendFirstFile(mainWindow));
        m_device->write(fileHeader(hex("1A 37 02 0B 05")));
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(frame(40, 0x17, 3));
        QCOMPARE(m_device->read(1), Ack);
        expected.completeFiles = {first};
        expected.incomplete = {second};
        if (ending == Ending::ReadLineLost) {
            m_device->closeMaster();
            QTRY_VERIFY(!mainWindow.serialLine().isOpen());
            expected.linesBeforeSummary = {"Zapis do pliku " + first, "Zapis do pliku " + second, Lost,
                                           incompleteLine(second, true)};
            expected.nextStep = windowNextStep(SessionEndKind::LineLost, false);
        } else {
            QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
            expected.linesBeforeSummary = idleLines() + QStringList{incompleteLine(second, true)};
            expected.nextStep = transferCutNextStep(false);
        }
        break;
    case Ending::WriteClosing:
        m_device->write(wakeUp());
        QCOMPARE(m_device->read(1), Ack);
        m_device->write(fileHeader(hex("0A 37 02 0B 0C")));
        QCOMPARE(m_device->read(8).size(), 8);
        m_device->write(Ack);
        QCOMPARE(m_device->read(512).size(), 512);
        m_device->write(Ack);
        QCOMPARE(m_device->read(100).size(), 100);
        // The answer to the last chunk, and the header of a file the folder lacks.
        m_device->write(Ack + fileHeader(hex("0A 37 03 0B 0C")));
        QCOMPARE(m_device->read(1), QByteArray("\x04"));
        m_device->write(QByteArray(1, 0x04));
        QTRY_COMPARE(engine(mainWindow).sessionState(), 0);
        expected.linesBeforeSummary = {"Odczyt z pliku 0A370B0C.02", "File 0A370B0C.03 not present", WriteEnd};
        expected.completeFiles = {"0A370B0C.02"};
        expected.missing = {"0A370B0C.03"};
        expected.nextStep = windowNextStep(SessionEndKind::DeviceEnded, true);
        break;
    case Ending::WriteResetArmed:
        QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
        expected.linesBeforeSummary = idleLines();
        break;
    }

    // The folder's earlier set is kept as a generation; its line is the
    // history's (tst_app_history_session), not the summary's.
    QStringList lines = statusLog(mainWindow)->lines();
    lines.removeIf([](const QString& line) { return line.startsWith(QStringLiteral("Poprzednie pliki z danymi zachowano w ")); });
    if (ending == Ending::WriteResetArmed) {
        QCOMPARE(lines, expected.linesBeforeSummary);
        return;
    }
    // What to do next closes the end, below the summary.
    if (!expected.nextStep.isEmpty()) {
        QCOMPARE(lines.constLast(), expected.nextStep);
        lines.removeLast();
    }
    QCOMPARE(lines.mid(0, lines.size() - 1), expected.linesBeforeSummary);
    const WindowSummary summary = windowSummary(lines.constLast());
    QVERIFY2(summary.found, qPrintable(lines.constLast()));
    // The figures are those of the files on disk.
    qint64 bytes = 0;
    for (const QString& name : expected.completeFiles) {
        QVERIFY(QFileInfo::exists(folderFile(name)));
        bytes += QFileInfo(folderFile(name)).size();
    }
    QCOMPARE(summary.files, expected.completeFiles.size());
    QCOMPARE(summary.bytes, bytes);
    QCOMPARE(summary.bytesMeaning, write ? QStringLiteral("wysłano") : QStringLiteral("zapisano na dysku"));
    QVERIFY(summary.seconds >= 0 && summary.seconds < 30);
    QCOMPARE(summary.incomplete, expected.incomplete);
    QCOMPARE(summary.missing, expected.missing);
    // The session's own staging copy is named as incomplete, not as left before.
    QCOMPARE(summary.partial, leftover ? QStringList{earlier} : QStringList());
    QCOMPARE(operatorAtBoxes.stepsLeft(), 0);
}

// The bar names the file's number in the session, its name and its bytes so
// far, from the next display frame on; a new session starts counting again.
void SessionSummaryTest::progressBarNamesTheFile()
{
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QProgressBar* bar = progressBar(mainWindow);
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(bar->text(), QString());

    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    QTRY_COMPARE(bar->text(), QStringLiteral("Plik 1: 1A370B05.01 – 0 B"));
    m_device->write(recordFrame(40, 0x17, 0, 0x00120A, 1));
    QCOMPARE(m_device->read(1), Ack);
    QTRY_COMPARE(bar->text(), QStringLiteral("Plik 1: 1A370B05.01 – 40 B"));
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    QTRY_COMPARE(bar->text(), QStringLiteral("Plik 1: 1A370B05.01 – 70 B"));
    m_device->write(fileHeader(hex("1A 37 02 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(sixByteMessage());
    QCOMPARE(m_device->read(1), Ack);
    QTRY_COMPARE(bar->text(), QStringLiteral("Plik 2: 1A370B05.02 – 6 B"));
    QVERIFY(bar->isVisible());

    // The device's next session counts from 1 again.
    m_device->write(QByteArray(1, 0x04));
    QTRY_COMPARE(engine(mainWindow).sessionState(), 0);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(fileHeader(hex("1A 37 03 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    QTRY_COMPARE(bar->text(), QStringLiteral("Plik 1: 1A370B05.03 – 0 B"));

    operatorAtBoxes.thenBox(QMessageBox::Yes);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    QCOMPARE(bar->text(), QString());
    QVERIFY(bar->isHidden());
}

QTEST_MAIN(SessionSummaryTest)
#include "tst_app_session_summary.moc"
