#include "SessionRun.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramUnderTest.h"
#include "serial/SerialLine.h"
#include "tests/support/SummaryLine.h"

#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QImage>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using norvane::device::DeviceFile;
using norvane::device::generateFiles;
using norvane::test::ModalAnswerer;
using namespace norvane::test;

namespace {

// The device sees a file's end only by the line going quiet for this long
// after a chunk; the program in this process answers well within it.
const QStringList LoadEndWait{"--end-wait", "150"};

} // namespace

// The whole program as an operator uses it, against the device simulator on
// a pseudo-terminal: files saved by the device come back to it byte for byte.
class TestEndToEndSessions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readThenWrite_data();
    void readThenWrite();
    void readOverOldData();
    void fileNotPresent_data();
    void fileNotPresent();

private:
    // Starts the simulator, presses button once it waits for the program,
    // and keeps the program running until the simulator has ended.
    void session(DeviceSimulator &device, QToolButton *button, const QString &command,
                 const QStringList &arguments);
    QStringList statusLines() const { return statusLog(m_program->mainWindow)->lines(); }
    bool progressBarGoneFromScreen();
    QString side(const QString &name) const { return m_side->filePath(name); }
    QString working() const { return m_working->path(); }

    std::unique_ptr<QTemporaryDir> m_working; // the program's working folder
    std::unique_ptr<QTemporaryDir> m_side;    // the simulator's link and folders
    std::unique_ptr<ProgramUnderTest> m_program;
};

void TestEndToEndSessions::initTestCase()
{
    norvane::test::setUpApplicationAsProgram();
}

void TestEndToEndSessions::init()
{
    m_working = std::make_unique<QTemporaryDir>();
    m_side = std::make_unique<QTemporaryDir>();
    QVERIFY(m_working->isValid() && m_side->isValid());
    norvane::test::writeSettings(norvane::test::standardSettings(working(), {{"COM1", side("line")}}));
    m_program = std::make_unique<ProgramUnderTest>();
}

void TestEndToEndSessions::cleanup()
{
    m_program.reset();
    m_side.reset();
    m_working.reset();
}

void TestEndToEndSessions::session(DeviceSimulator &device, QToolButton *button, const QString &command,
                                   const QStringList &arguments)
{
    runSession(*m_program, device, side("line"), button, command, arguments);
}

// What the window shows where the progress bar was is plain background.
bool TestEndToEndSessions::progressBarGoneFromScreen()
{
    norvane::MainWindow &window = m_program->mainWindow;
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    const QRect bar(progressBar(window)->mapTo(&window, QPoint(0, 0)), progressBar(window)->size());
    const QRgb background = shot.pixel(bar.left() - 3, bar.center().y());
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x <= bar.right(); ++x) {
            if (shot.pixel(x, y) != background)
                return false;
        }
    }
    return true;
}

void TestEndToEndSessions::readThenWrite_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QStringList>("line"); // how the line splits and paces messages
    QTest::addColumn<int>("wakeUps");      // wake-up blocks the device sends each way
    QTest::newRow("sixty files") << 60 << 6060u << QStringList{} << 1;
    QTest::newRow("cut anywhere") << 10 << 510u << QStringList{"--line", "anycut"} << 1;
    QTest::newRow("UART") << 3 << 503u << QStringList{"--line", "uart"} << 1;
    // One byte of line noise ahead of the wake-up block costs the device
    // exactly one repeat of it, in both directions.
    const QStringList stray{"--stray-byte", "--wake-repeat", "700"};
    QTest::newRow("stray byte, whole") << 2 << 91u << stray + QStringList{"--line", "whole"} << 2;
    QTest::newRow("stray byte, UART") << 2 << 91u << stray + QStringList{"--line", "uart", "--line-seed", "7"} << 2;
    QTest::newRow("stray byte, cut anywhere")
        << 2 << 91u << stray + QStringList{"--line", "anycut", "--line-seed", "7"} << 2;
}

void TestEndToEndSessions::readThenWrite()
{
    QFETCH(int, count);
    QFETCH(quint32, seed);
    QFETCH(QStringList, line);
    QFETCH(int, wakeUps);
    const QStringList names = namesOf(generateFiles(count, seed));
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);

    DeviceSimulator save;
    session(save, readButton(m_program->mainWindow), "save",
            QStringList{"--generate", QString::number(count), "--seed", QString::number(seed), "--out",
                        side("expected")} + line);
    if (QTest::currentTestFailed())
        return;
    NORVANE_CHECK(verifySaved(*m_program, save, names, wakeUps, side("expected"), working()));
    QVERIFY(!progressBar(m_program->mainWindow)->isVisible());
    QTRY_VERIFY(progressBarGoneFromScreen());
    // An empty working folder holds no old data files: nothing was asked.
    QCOMPARE(yes.seen().size(), 0);

    resetProgram(*m_program);
    DeviceSimulator load;
    session(load, writeButton(m_program->mainWindow), "load",
            QStringList{"--out", side("received")} + LoadEndWait + line + names);
    if (QTest::currentTestFailed())
        return;
    NORVANE_CHECK(verifyLoaded(*m_program, load, names, wakeUps, side("received"), side("expected"), working()));
    QVERIFY(!progressBar(m_program->mainWindow)->isVisible());
    QTRY_VERIFY(progressBarGoneFromScreen());
    QCOMPARE(yes.seen().size(), 0);
}

void TestEndToEndSessions::readOverOldData()
{
    const QStringList first = namesOf(generateFiles(4, 71));
    const QStringList second = namesOf(generateFiles(4, 72));
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    DeviceSimulator earlier;
    session(earlier, readButton(m_program->mainWindow), "save",
            {"--generate", "4", "--seed", "71", "--out", side("first")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(earlier.status() == 0, earlier.transcript());
    QCOMPARE(yes.seen().size(), 0);

    resetProgram(*m_program);
    DeviceSimulator later;
    session(later, readButton(m_program->mainWindow), "save",
            {"--generate", "4", "--seed", "72", "--out", side("second")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(later.status() == 0, later.transcript());
    QCOMPARE(yes.seen().size(), 1);
    NORVANE_CHECK(norvane::test::verifyMessageBox(
        yes.seen().constFirst(), "Nadpisywanie plików",
        "Znaleziono stare pliki z danymi we wskazanym folderze.\nCzy chcesz je nadpisać ?", QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
    // The earlier set is kept as a generation, and the session's end says where.
    const QStringList end{ReadEnd, norvane::test::keptGenerationLine(working()),
                          QString::fromUtf8(norvane::ConnectionLostText)};
    QCOMPARE(withoutEndLines(statusLines()), prefixed("Zapis do pliku ", second) + end);
    // Yes deletes nothing: the earlier files stay beside the new ones.
    QMap<QString, QByteArray> both = folderContents(side("first"));
    both.insert(folderContents(side("second")));
    QCOMPARE(both.size(), first.size() + second.size());
    QCOMPARE(folderContents(working()), both);
}

void TestEndToEndSessions::fileNotPresent_data()
{
    QTest::addColumn<int>("missingAt");
    QTest::newRow("between two files") << 1;
    QTest::newRow("the last name") << 2;
}

void TestEndToEndSessions::fileNotPresent()
{
    QFETCH(int, missingAt);
    const QList<DeviceFile> files = generateFiles(2, 33);
    QString error;
    QVERIFY2(norvane::device::writeDataFiles(working(), files, &error), qPrintable(error));
    const QString missing = QStringLiteral("12345678.9A");
    QStringList names = namesOf(files);
    QVERIFY(!names.contains(missing));
    names.insert(missingAt, missing);
    QStringList lines;
    for (const QString &name : names)
        lines.append(name == missing ? QStringLiteral("File %1 not present").arg(name) : "Odczyt z pliku " + name);

    DeviceSimulator load;
    session(load, writeButton(m_program->mainWindow), "load",
            QStringList{"--out", side("received")} + LoadEndWait + names);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(load.status(), 5);
    QVERIFY2(load.readableSummary().contains("missing: " + missing), load.transcript());
    QCOMPARE(load.summary().value("missing"), QStringLiteral("1"));
    QCOMPARE(load.summary().value("files"), QStringLiteral("2"));
    QCOMPARE(withoutEndLines(statusLines()), lines + endOfSession(WriteEnd));
    const WindowSummary summary = windowSummary(statusLines().value(lines.size() + 1));
    QCOMPARE(summary.files, 2);
    QCOMPARE(summary.missing, QStringList{missing});
    QCOMPARE(folderContents(side("received")), folderContents(working()));
}

QTEST_MAIN(TestEndToEndSessions)
#include "tst_e2e_sessions.moc"
