// The window's side of generations, the device played on a pseudo-terminal:
// "Poprzednie kopie..." in "Ustawienia" after "Folder roboczy...", enabled
// while idle and opening the dialog for the working folder; a read session
// whose device is answered only once the generation is whole; the start
// refused while another process holds the folder; and what the history says
// at the start staying in the status log after the wake-up block clears it.
#include "tests/history/HistoryFolder.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/SummaryLine.h"

#include "app/HistoryDialog.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace norvane;
using namespace norvane::test;

namespace {

// The single byte the device reads back once a block it sent is accepted.
const QByteArray Ack("\x06");

// The data files of a generation's folder, by name.
QStringList dataFileNames(const QString& path)
{
    QStringList names = folderContents(path).keys();
    names.removeIf([](const QString& name) { return !history::History::isDataFileName(name); });
    return names;
}

} // namespace

class HistorySession : public ProgramFixture {
    Q_OBJECT

public:
    HistorySession()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void menuItem();
    void deviceAnsweredOnceKept();
    void refusedWhileHeld();
    void nextSessionOnTheOpenPort();
    void startLinesStayInView_data();
    void startLinesStayInView();
    void summaryOfChanges_data();
    void summaryOfChanges();
    void endBesideTheWindow();

private:
    void putOldFiles(int count) const;
    // One device session of one small file after its wake-up was answered.
    void sendFile(const char* nameBytes);
};

// Names count up in hexadecimal from 20000000.01, while size and fill byte follow the index. File
// 10 is 2000000A.01 with 110 bytes of 0x0A; file 2999 is 20000BB7.01 with 399 bytes of 0xB7.
void HistorySession::putOldFiles(int count) const
{
    for (int i = 0; i < count; ++i) {
        QFile file(QDir(m_folder->path()).filePath(QStringLiteral("%1.01").arg(0x20000000 + i, 8, 16, QLatin1Char('0')).toUpper()));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(100 + i % 300, char(i))) > 0);
    }
}

void HistorySession::menuItem()
{
    // A generation of two files, and the folder holding one of them since.
    putOldFiles(2);
    history::History folderHistory(m_folder->path());
    const history::GenerationStamp stamp = folderHistory.keepGeneration(QDateTime::currentDateTimeUtc()).stamp;
    QVERIFY(!stamp.isNull());
    QVERIFY(QFile::remove(QDir(m_folder->path()).filePath("20000001.01")));

    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QMenu* settingsMenu = nullptr;
    for (QAction* menu : mainWindow.menuBar()->actions())
        if (menu->text() == QStringLiteral("&Ustawienia"))
            settingsMenu = menu->menu();
    QVERIFY(settingsMenu);
    const QList<QAction*> items = settingsMenu->actions();
    const qsizetype folderAt = items.indexOf(workingFolderAction(mainWindow));
    QVERIFY(folderAt >= 0 && folderAt + 1 < items.size());
    QCOMPARE(items[folderAt + 1], historyAction(mainWindow));
    QCOMPARE(historyAction(mainWindow)->text(), QStringLiteral("Poprzednie &kopie..."));
    QVERIFY(historyAction(mainWindow)->isEnabled());

    ModalAnswerer operatorAtBoxes;
    int listed = -1;
    QString folderLine;
    QString differing;
    operatorAtBoxes.thenDialog("Zamknij", [&](QDialog* dialog) {
        auto* history = qobject_cast<HistoryDialog*>(dialog);
        if (!history)
            return false;
        listed = generationList(history)->topLevelItemCount();
        differing = listed > 0 ? generationList(history)->topLevelItem(0)->text(3) : QString();
        for (QLabel* label : history->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Folder roboczy: ")))
                folderLine = label->text();
        return true;
    });
    historyAction(mainWindow)->trigger();
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(operatorAtBoxes.seen().constFirst().caption, QStringLiteral("Poprzednie kopie"));
    QCOMPARE(listed, 1);
    QCOMPARE(differing, QStringLiteral("1"));
    QCOMPARE(folderLine, QStringLiteral("Folder roboczy: %1").arg(QDir::toNativeSeparators(m_folder->path())));

    // A session locks it with its neighbours, and Reset frees it again.
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(!historyAction(mainWindow)->isEnabled());
    QVERIFY(!workingFolderAction(mainWindow)->isEnabled());
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    QVERIFY(historyAction(mainWindow)->isEnabled());
}

void HistorySession::deviceAnsweredOnceKept()
{
    // Enough files that keeping them takes a while.
    constexpr int Files = 3000;
    putOldFiles(Files);
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(yes.seen().size(), 1);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1, 20000), Ack);

    // The wake-up block waited for the whole generation.
    const QList<history::Generation> generations = history::History(m_folder->path()).generations();
    QCOMPARE(generations.size(), 1);
    QVERIFY(generations.constFirst().complete);
    QCOMPARE(generations.constFirst().fileCount, Files);
    QTRY_COMPARE(progressBar(mainWindow)->value(), 0);

    // Nothing came: the identical set keeps no generation, and no line says so.
    m_device->write(QByteArray(1, 0x04));
    QTRY_COMPARE(linesBesideSummary(mainWindow), QStringList{QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU")});
    // The summary follows once the history is done.
    QTRY_VERIFY(windowSummary(statusLog(mainWindow)->lines().value(1)).found);
    QCOMPARE(linesBesideSummary(mainWindow), QStringList{QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU")});
    QCOMPARE(history::History(m_folder->path()).generations().size(), 0);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

// Another holder of the folder refuses the read session before the old-data
// question is asked; once it is free, the lock is taken before the question
// and the session goes on with it.
void HistorySession::refusedWhileHeld()
{
    putOldFiles(1);
    auto holder = startHelper({"lock", m_folder->path()}, "locked");
    QVERIFY(holder);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyMessageBox(
        operatorAtBoxes.seen()[0], "Folder roboczy",
        QStringLiteral("Nie można rozpocząć sesji: Folder roboczy %1 jest zajęty: używa go history_helper (proces %2 na komputerze %3). "
                       "Jeśli ten proces już nie działa, usuń plik blokady %4.")
            .arg(QDir::toNativeSeparators(m_folder->path()))
            .arg(holder->processId())
            .arg(QSysInfo::machineHostName(), QDir::toNativeSeparators(m_folder->path() + "/.norvane/lock")),
        QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok));
    // The port was not even opened.
    NORVANE_CHECK(verifyIdle(mainWindow));
    QCOMPARE(history::History(m_folder->path()).generations().size(), 0);
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));

    // Free now: while the question is open the window holds the folder, and
    // "Nie" frees it again.
    const auto heldByWindow = [this] {
        history::HistoryLock probe(m_folder->path());
        QString error;
        return !probe.acquire(&error) && probe.heldByOther();
    };
    bool heldAtQuestion = false;
    operatorAtBoxes.thenBox(QMessageBox::No, [&] { heldAtQuestion = heldByWindow(); });
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    QCOMPARE(operatorAtBoxes.seen()[1].caption, QStringLiteral("Nadpisywanie plików"));
    QVERIFY(heldAtQuestion);
    QVERIFY(!heldByWindow());
    NORVANE_CHECK(verifyIdle(mainWindow));

    // "Tak": the session keeps the lock taken before the question.
    heldAtQuestion = false;
    operatorAtBoxes.thenBox(QMessageBox::Yes, [&] { heldAtQuestion = heldByWindow(); });
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    QVERIFY(heldAtQuestion);
    QTRY_COMPARE(history::History(m_folder->path()).generations().size(), 1);
    QVERIFY(heldByWindow());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    QVERIFY(!heldByWindow());
}

// The third of the five name bytes becomes the extension and the others the stem: "1A 37 01 0B 05"
// arrives as 1A370B05.01. Header and record must each be answered before the next block goes out;
// 0x04 then ends the session.
void HistorySession::sendFile(const char* nameBytes)
{
    m_device->write(fileHeader(hex(nameBytes)));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(QByteArray(1, 0x04));
}

void HistorySession::nextSessionOnTheOpenPort()
{
    putOldFiles(1);
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    // Adds a file to the folder, so this time the generation differs from the folder and stays.
    NORVANE_CHECK(sendFile("1A 37 01 0B 05"));
    QTRY_COMPARE(history::History(m_folder->path()).generations().size(), 1);
    // Waits for the line about the kept generation before the helper tries to take the folder, so
    // the first session is done with it.
    QTRY_COMPARE(lastLineBesideSummary(mainWindow), keptGenerationLine(m_folder->path()));

    // Another process holds the folder now: the device's next session is
    // not answered, and the status log says why.
    auto holder = startHelper({"lock", m_folder->path()}, "locked");
    QVERIFY(holder);
    m_device->write(wakeUp());
    QTRY_VERIFY(statusLog(mainWindow)->lines().constLast().startsWith(
        QStringLiteral("Nie można rozpocząć sesji: Folder roboczy %1 jest zajęty: używa go history_helper")
            .arg(QDir::toNativeSeparators(m_folder->path()))));
    // An empty read means that no answer came within the limit.
    QCOMPARE(m_device->read(1, 300), QByteArray());
    QCOMPARE(engine(mainWindow).sessionState(), 0);
    // The device tries again: it is refused again, and said once.
    const int lines = statusLog(mainWindow)->count();
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1, 300), QByteArray());
    QCOMPARE(statusLog(mainWindow)->count(), lines);
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));

    // Free again: the next session keeps the set the first one left.
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    const QList<history::Generation> generations = history::History(m_folder->path()).generations();
    QCOMPARE(generations.size(), 2);
    // generations() puts the newest last. It holds the old file and the one from the first
    // session, but not the file sent next.
    QCOMPARE(dataFileNames(generations.constLast().path), (QStringList{"1A370B05.01", "20000000.01"}));
    NORVANE_CHECK(sendFile("1B 37 01 0B 05"));
    QTRY_COMPARE(lastLineBesideSummary(mainWindow), keptGenerationLine(m_folder->path()));
    QVERIFY(QFileInfo::exists(QDir(m_folder->path()).filePath("1B370B05.01")));
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    // Both sessions changed the folder, so both generations remain after Reset.
    QCOMPARE(history::History(m_folder->path()).generations().size(), 2);
}

void HistorySession::startLinesStayInView_data()
{
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("line");
    // A "file" in the first column makes the test put a plain file where the history folder would
    // go. The %1 is filled in there, as the working folder is not known here.
    QTest::newRow(".norvane a file") << "file" << ""
                                     << "Poprzednie pliki nie zostaną zachowane: %1/.norvane nie jest folderem";
    QTest::newRow("Keep out of range") << "" << "[History]\nKeep=-1\n"
                                       << "Nieprawidłowa wartość Keep \"-1\" w sekcji [History] (dozwolone 0-1000), przyjęto 30";
}

void HistorySession::startLinesStayInView()
{
    QFETCH(QString, meta);
    QFETCH(QString, settings);
    QFETCH(QString, line);
    // The second row's text has no %1, and arg() would warn about it.
    const QString expected = line.contains(QStringLiteral("%1")) ? line.arg(QDir::toNativeSeparators(m_folder->path())) : line;
    putOldFiles(1);
    if (meta == "file") {
        QFile file(QDir(m_folder->path()).filePath(".norvane"));
        // Opening for writing is enough to create the empty file, which closes at the end of the
        // block.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Written before the program is built, so that it starts with these settings.
    writeSettings(standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}) + settings.toUtf8());
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    // The line has to be there before the wake-up block; otherwise the check below could not tell
    // a line that came back from one that came late.
    QTRY_VERIFY(statusLog(mainWindow)->lines().contains(expected));

    // The wake-up block clears the status log; the line comes back.
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);
    // Comparing the whole list shows both that the other start lines were cleared and that this
    // one is present once.
    QTRY_COMPARE(statusLog(mainWindow)->lines(), QStringList{expected});
    m_device->write(fileHeader(hex("20 00 01 00 00")));
    QCOMPARE(m_device->read(1), Ack);
    // The kept line stays first and new lines follow it.
    QCOMPARE(statusLog(mainWindow)->lines(), (QStringList{expected, QStringLiteral("Zapis do pliku 20000000.01")}));
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    // The session's log file must hold the line as well, not only the window.
    const QString log = QString::fromUtf8(fileContent(mainWindow.session().log().path()));
    QVERIFY2(log.contains(QStringLiteral("history text=\"%1\"").arg(expected)), qPrintable(log));
}

void HistorySession::summaryOfChanges_data()
{
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("changed");
    QTest::addColumn<int>("replaced");
    QTest::newRow("kept") << true << 1 << 0;
    // A file where .norvane belongs: nothing is kept, and the bytes the
    // session replaced were never known.
    QTest::newRow(".norvane a file") << false << 0 << 1;
}

// The window's summary names the folder, what changed against the set the
// session began with, and what became of that set; a set not kept is also a
// line of its own in the status log.
void HistorySession::summaryOfChanges()
{
    QFETCH(bool, usable);
    QFETCH(int, changed);
    QFETCH(int, replaced);
    putOldFiles(2);
    if (!usable) {
        QFile file(QDir(m_folder->path()).filePath(".norvane"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1, 20000), Ack);
    // One file new, one over an old one (20000000.01) with other bytes.
    m_device->write(fileHeader(hex("1A 37 01 0B 05")));
    QCOMPARE(m_device->read(1), Ack);
    m_device->write(recordFrame(30, 0x03, 1, 0, 2));
    QCOMPARE(m_device->read(1), Ack);
    NORVANE_CHECK(sendFile("20 00 01 00 00"));
    // The summary, then what to do next.
    QTRY_VERIFY(isNextStepLine(statusLog(mainWindow)->lines().constLast()));

    const QStringList lines = statusLog(mainWindow)->lines();
    const WindowSummary summary = windowSummary(lines.value(lines.size() - 2));
    QCOMPARE(summary.folder, QDir::toNativeSeparators(m_folder->path()));
    QCOMPARE(summary.files, 2);
    QCOMPARE(summary.newFiles, 1);
    QCOMPARE(summary.changed, changed);
    QCOMPARE(summary.unchanged, 0);
    QCOMPARE(summary.replaced, replaced);
    QCOMPARE(summary.named, (QStringList{"1A370B05.01", "20000000.01"}));
    if (usable) {
        const QList<history::Generation> kept = history::History(m_folder->path()).generations();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(summary.history, kept.constFirst().stamp.name());
    } else {
        QCOMPARE(summary.history, QStringLiteral("nie powstała"));
        bool warned = false;
        for (const QString& line : lines)
            warned = warned || line.startsWith(QStringLiteral("Poprzednie pliki nie zostaną zachowane: "));
        QVERIFY2(warned, qPrintable(lines.join('\n')));
    }
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
}

// A device session's end (the manifest, the generation beyond Keep removed)
// is written beside the window: its event loop goes on meanwhile. The next
// wake-up block, already waiting behind the EOT, is taken only once the end
// is done.
void HistorySession::endBesideTheWindow()
{
    constexpr int Files = 3000;
    putOldFiles(Files);
    history::History(m_folder->path()).keepGeneration(QDateTime::currentDateTimeUtc().addSecs(-60));
    QVERIFY(QFile::remove(QDir(m_folder->path()).filePath("20000001.01")));
    writeSettings(standardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}) + "[History]\nKeep=1\n");
    ModalAnswerer yes(ModalAnswerer::Unplanned::AnswerYes);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1, 20000), Ack);

    int turns = 0;
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&turns] { ++turns; });
    probe.start();
    QStringList order;
    int turnsAtDeviceEnd = -1;
    int turnsAtHistoryEnd = -1;
    connect(&mainWindow.session(), &SessionDriver::logLineAdded, this, [&](LogId, const QString& line, bool) {
        if (line != QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU"))
            return;
        order << QStringLiteral("device-end");
        turnsAtDeviceEnd = turns;
        m_device->write(wakeUp());
    });
    connect(&mainWindow.session(), &SessionDriver::historyEnded, this, [&] {
        order << QStringLiteral("history-end");
        turnsAtHistoryEnd = turns;
    });
    connect(&mainWindow.session(), &SessionDriver::deviceSessionBegun, this,
            [&] { order << QStringLiteral("next-session"); });
    NORVANE_CHECK(sendFile("20 00 01 00 00"));
    QCOMPARE(m_device->read(1, 20000), Ack);

    QCOMPARE(order, (QStringList{"device-end", "history-end", "next-session"}));
    QVERIFY2(turnsAtHistoryEnd > turnsAtDeviceEnd,
             qPrintable(QStringLiteral("the event loop turned %1 times").arg(turnsAtHistoryEnd - turnsAtDeviceEnd)));
    // The end removed the generation beyond Keep=1, and the next session's
    // generation holds the file the last one received.
    const QList<history::Generation> generations = history::History(m_folder->path()).generations();
    QCOMPARE(generations.size(), 2);
    QCOMPARE(generations[1].fileCount, Files - 1);
    QCOMPARE(fileContent(generations[1].path + QStringLiteral("/20000000.01")),
             fileContent(QDir(m_folder->path()).filePath("20000000.01")));
    QTest::mouseClick(resetButton(mainWindow), Qt::LeftButton);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

QTEST_MAIN(HistorySession)
#include "tst_app_history_session.moc"
