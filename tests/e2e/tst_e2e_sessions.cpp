#include "DeviceSimulator.h"
#include "SessionRun.h"
#include "tests/support/FolderContents.h"
#include "NorvaneProgram.h"
#include "YesClicker.h"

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
    void init();
    void cleanup();
    void readThenWriteSixtyFiles();
    void messagesInPieces_data();
    void messagesInPieces();
    void strayByteCostsOneWakeUp_data();
    void strayByteCostsOneWakeUp();
    void readOverOldData();
    void fileNotPresent_data();
    void fileNotPresent();

private:
    // Starts the simulator, presses button once it waits for the program,
    // and keeps the program running until the simulator has ended.
    void session(DeviceSimulator &device, QToolButton *button, const QString &command,
                 const QStringList &arguments);
    void reset();
    bool progressBarGoneFromScreen();
    QString side(const QString &name) const { return m_side->filePath(name); }
    QString working() const { return m_working->path(); }

    std::unique_ptr<QTemporaryDir> m_working; // the program's working folder
    std::unique_ptr<QTemporaryDir> m_side;    // the simulator's link and folders
    std::unique_ptr<NorvaneProgram> m_program;
};

void TestEndToEndSessions::init()
{
    m_working = std::make_unique<QTemporaryDir>();
    m_side = std::make_unique<QTemporaryDir>();
    QVERIFY(m_working->isValid() && m_side->isValid());
    m_program = std::make_unique<NorvaneProgram>(side("line"), working());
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
    runSession(*m_program, device, button, command, arguments);
}

void TestEndToEndSessions::reset()
{
    resetProgram(*m_program);
}

// What the window shows where the progress bar was is plain background.
bool TestEndToEndSessions::progressBarGoneFromScreen()
{
    norvane::MainWindow &window = m_program->window();
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    const QRect bar(window.progressBar()->mapTo(&window, QPoint(0, 0)), window.progressBar()->size());
    const QRgb background = shot.pixel(bar.left() - 3, bar.center().y());
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x <= bar.right(); ++x) {
            if (shot.pixel(x, y) != background)
                return false;
        }
    }
    return true;
}

void TestEndToEndSessions::readThenWriteSixtyFiles()
{
    const quint32 seed = 6060;
    const QStringList names = namesOf(generateFiles(60, seed));
    YesClicker yes;

    DeviceSimulator save(side("line"));
    session(save, m_program->window().readButton(), "save",
            {"--generate", "60", "--seed", QString::number(seed), "--out", side("expected")});
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << save.readableSummary().join(QLatin1Char('\n'));
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("files"), QStringLiteral("60"));
    QCOMPARE(save.summary().value("resends"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("naks"), QStringLiteral("0"));
    QCOMPARE(m_program->statusLines(), prefixed("Zapis do pliku ", names) + endOfSession(ReadEnd));
    QVERIFY(!m_program->window().progressBar()->isVisible());
    QTRY_VERIFY(progressBarGoneFromScreen());
    const QMap<QString, QByteArray> expected = folderContents(side("expected"));
    QCOMPARE(expected.size(), 60);
    QCOMPARE(folderContents(working()), expected);
    // An empty working folder holds no old data files: nothing was asked.
    QCOMPARE(yes.answered(), QStringList());

    reset();
    DeviceSimulator load(side("line"));
    session(load, m_program->window().writeButton(), "load", QStringList{"--out", side("received")} + LoadEndWait + names);
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << load.readableSummary().join(QLatin1Char('\n'));
    QVERIFY2(load.status() == 0, load.transcript());
    QCOMPARE(load.summary().value("files"), QStringLiteral("60"));
    QCOMPARE(load.summary().value("missing"), QStringLiteral("0"));
    QCOMPARE(m_program->statusLines(), prefixed("Odczyt z pliku ", names) + endOfSession(WriteEnd));
    QVERIFY(!m_program->window().progressBar()->isVisible());
    QTRY_VERIFY(progressBarGoneFromScreen());
    QCOMPARE(folderContents(side("received")), expected);
    QCOMPARE(folderContents(working()), expected);
    QCOMPARE(yes.answered(), QStringList());
}

void TestEndToEndSessions::messagesInPieces_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("cut anywhere") << 10 << QStringList{"--line", "anycut"};
    QTest::newRow("UART") << 3 << QStringList{"--line", "uart"};
}

void TestEndToEndSessions::messagesInPieces()
{
    QFETCH(int, count);
    QFETCH(QStringList, pieces);
    const quint32 seed = 500 + quint32(count);
    const QStringList names = namesOf(generateFiles(count, seed));

    DeviceSimulator save(side("line"));
    session(save, m_program->window().readButton(), "save",
            QStringList{"--generate", QString::number(count), "--seed", QString::number(seed), "--out",
                        side("expected")} + pieces);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("resends"), QStringLiteral("0"));
    QCOMPARE(m_program->statusLines(), prefixed("Zapis do pliku ", names) + endOfSession(ReadEnd));
    const QMap<QString, QByteArray> expected = folderContents(side("expected"));
    QCOMPARE(expected.size(), count);
    QCOMPARE(folderContents(working()), expected);

    reset();
    DeviceSimulator load(side("line"));
    session(load, m_program->window().writeButton(), "load",
            QStringList{"--out", side("received")} + LoadEndWait + pieces + names);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(load.status() == 0, load.transcript());
    QCOMPARE(m_program->statusLines(), prefixed("Odczyt z pliku ", names) + endOfSession(WriteEnd));
    QCOMPARE(folderContents(side("received")), expected);
}

void TestEndToEndSessions::strayByteCostsOneWakeUp_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::newRow("whole") << QStringList{"--line", "whole"};
    QTest::newRow("uart") << QStringList{"--line", "uart", "--line-seed", "7"};
    QTest::newRow("anycut") << QStringList{"--line", "anycut", "--line-seed", "7"};
}

// One byte of line noise ahead of the wake-up block costs the device exactly
// one repeat of it, in both directions; the files come through whole.
void TestEndToEndSessions::strayByteCostsOneWakeUp()
{
    QFETCH(QStringList, line);
    const QStringList stray = QStringList{"--stray-byte", "--wake-repeat", "700"} + line;
    const QStringList names = namesOf(generateFiles(2, 91));

    DeviceSimulator save(side("line"));
    session(save, m_program->window().readButton(), "save",
            QStringList{"--generate", "2", "--seed", "91", "--out", side("expected")} + stray);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("wakeups"), QStringLiteral("2"));
    QCOMPARE(save.summary().value("naks"), QStringLiteral("0"));
    QCOMPARE(folderContents(working()), folderContents(side("expected")));

    reset();
    DeviceSimulator load(side("line"));
    session(load, m_program->window().writeButton(), "load",
            QStringList{"--out", side("received")} + LoadEndWait + stray + names);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(load.status() == 0, load.transcript());
    QCOMPARE(load.summary().value("wakeups"), QStringLiteral("2"));
    QCOMPARE(folderContents(side("received")), folderContents(side("expected")));
}

void TestEndToEndSessions::readOverOldData()
{
    const QStringList first = namesOf(generateFiles(4, 71));
    const QStringList second = namesOf(generateFiles(4, 72));
    YesClicker yes;
    DeviceSimulator earlier(side("line"));
    session(earlier, m_program->window().readButton(), "save", {"--generate", "4", "--seed", "71", "--out", side("first")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(earlier.status() == 0, earlier.transcript());
    QCOMPARE(yes.answered(), QStringList());

    reset();
    DeviceSimulator later(side("line"));
    session(later, m_program->window().readButton(), "save", {"--generate", "4", "--seed", "72", "--out", side("second")});
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(later.status() == 0, later.transcript());
    const QString question = QStringLiteral("Nadpisywanie plików: Znaleziono stare pliki z danymi we "
                                            "wskazanym folderze.\nCzy chcesz je nadpisać ?");
    QCOMPARE(yes.answered(), QStringList(question));
    QCOMPARE(m_program->statusLines(), prefixed("Zapis do pliku ", second) + endOfSession(ReadEnd));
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

    DeviceSimulator load(side("line"));
    session(load, m_program->window().writeButton(), "load", QStringList{"--out", side("received")} + LoadEndWait + names);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(load.status(), 5);
    QVERIFY2(load.readableSummary().contains("missing: " + missing), load.transcript());
    QCOMPARE(load.summary().value("missing"), QStringLiteral("1"));
    QCOMPARE(load.summary().value("files"), QStringLiteral("2"));
    QCOMPARE(m_program->statusLines(), lines + endOfSession(WriteEnd));
    QCOMPARE(folderContents(side("received")), folderContents(working()));
}

QTEST_MAIN(TestEndToEndSessions)
#include "tst_e2e_sessions.moc"
