// Generations made by real read sessions: `norvane read` against the device
// simulator on its USB line model, then `history`, `restore` and `verify` on
// what the sessions left. Three sets into one folder and the first one back
// byte for byte, undone again; an identical re-backup keeps nothing; Keep;
// the manifest written from the hashes of the stored messages, checked by
// verify and by `sha256sum -c`; the folder's lock between a session and a
// restore; generations never seen by the old-data check or a write session;
// a .norvane that cannot be used costs the session nothing but its history.
#include "GenerationsFixture.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/DevicePty.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/FileGenerator.h"

#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using norvane::history::History;
using namespace norvane::device;

namespace {

// Four sets a device sends one after the other: the second gives one file
// other bytes and sends one unchanged, the third and the fourth only add one.
const QList<DeviceFile> Pool = generateFiles(6, 91);
const QMap<QString, QByteArray> FirstSet = storedFiles(
    {named(Pool[0], "10000001.01"), named(Pool[1], "10000002.02"), named(Pool[2], "10000003.01")});
const QMap<QString, QByteArray> SecondSet = storedFiles({named(Pool[3], "10000001.01"), named(Pool[1], "10000002.02")});
const QMap<QString, QByteArray> ThirdSet = storedFiles({named(Pool[4], "10000004.01")});
const QMap<QString, QByteArray> FourthSet = storedFiles({named(Pool[5], "10000005.01")});

QString keptLine(const QString& working, const QString& stamp)
{
    return QStringLiteral("Poprzednie pliki z danymi zachowano w %1/.norvane/history/%2").arg(working, stamp);
}

} // namespace

class TestCliGenerations : public GenerationsFixture {
    Q_OBJECT
private slots:
    void threeSetsRestoredAndUndone();
    void identicalBackupKeepsNone();
    void keepHonoured_data();
    void keepHonoured();
    void manifestFromTheSession();
    void restoreRefusedDuringSession();
    void sessionRefusedWhileHeld_data();
    void sessionRefusedWhileHeld();
    void generationsNotOldData();
    void generationsNeverServed();
    void unusableHistory_data();
    void unusableHistory();
    void summaryOfChanges_data();
    void summaryOfChanges();

};

void TestCliGenerations::threeSetsRestoredAndUndone()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    // An empty folder has nothing to keep.
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(generations(), QStringList());
    QCOMPARE(dataFilesOf(working()), FirstSet);

    QCOMPARE(readSession(SecondSet), 0);
    QCOMPARE(generations().size(), 1);
    const QString first = generations().constFirst();
    QVERIFY2(m_cli->err().contains(keptLine(working(), first)), m_cli->transcript());
    QVERIFY2(m_cli->sessionLog().contains(QStringLiteral("history text=\"%1\"").arg(keptLine(working(), first))),
             qPrintable(m_cli->sessionLog()));
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + first), FirstSet);

    QCOMPARE(readSession(ThirdSet), 0);
    QCOMPARE(generations().size(), 2);
    QMap<QString, QByteArray> all = FirstSet;
    all.insert(SecondSet);
    all.insert(ThirdSet);
    QCOMPARE(dataFilesOf(working()), all);

    // The first set back as the first session received it, nothing more.
    QCOMPARE(m_cli->run({"restore", first, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), FirstSet);
    QCOMPARE(generations().size(), 3);
    const QString undo = generations().constLast();
    QVERIFY2(m_cli->out().contains(QStringLiteral("zachowano jako kopię %1.").arg(undo)), qPrintable(m_cli->out()));
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + undo), all);

    // Restoring what the restore kept undoes it.
    QCOMPARE(m_cli->run({"restore", undo, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), all);
    QCOMPARE(runSha256Check(working(), ".norvane/SHA256SUMS").status, 0);
}

void TestCliGenerations::identicalBackupKeepsNone()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(readSession(FirstSet), 0);
    QCOMPARE(generations(), QStringList());
    QVERIFY2(!m_cli->err().contains(QStringLiteral("Poprzednie pliki z danymi zachowano")), m_cli->transcript());
    // A part of the set again, unchanged, is no change either.
    QCOMPARE(readSession({{"10000002.02", FirstSet.value("10000002.02")}}), 0);
    QCOMPARE(generations(), QStringList());
    QCOMPARE(dataFilesOf(working()), FirstSet);
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
}

void TestCliGenerations::keepHonoured_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("kept");
    QTest::addColumn<QString>("line");
    QTest::newRow("Keep=1") << "[History]\nKeep=1\n" << 1 << "";
    QTest::newRow("Keep=0 makes none") << "[History]\nKeep=0\n" << 0 << "";
    QTest::newRow("Keep=1001 takes the default")
        << "[History]\nKeep=1001\n" << 3
        << "Nieprawidłowa wartość Keep \"1001\" w sekcji [History] (dozwolone 0-1000), przyjęto 30";
}

void TestCliGenerations::keepHonoured()
{
    QFETCH(QString, history);
    QFETCH(int, kept);
    QFETCH(QString, line);
    m_cli->writeSettings(settingsText(side("line"), working(), history));
    const QByteArray settings = m_cli->settings();
    const QList<QMap<QString, QByteArray>> sets{FirstSet, SecondSet, ThirdSet, FourthSet};
    for (const auto& set : sets)
        QCOMPARE(readSession(set, set == FirstSet ? QStringList() : QStringList{"--overwrite"}), 0);
    QCOMPARE(generations().size(), kept);
    if (kept == 1)
        QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + generations().constFirst()).size(), 4);
    QCOMPARE(m_cli->err().contains(line), true);
    // Said once, as the session starts: the terminal keeps it in view.
    if (!line.isEmpty())
        QCOMPARE(m_cli->err().count(line), 1);
    if (!line.isEmpty())
        QVERIFY2(m_cli->sessionLog().contains(QStringLiteral("history text=\"%1\"").arg(line)), qPrintable(m_cli->sessionLog()));
    QCOMPARE(m_cli->settings(), settings);
}

void TestCliGenerations::manifestFromTheSession()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    // The session wrote the manifest: the folder matches it.
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    QCOMPARE(runSha256Check(working(), ".norvane/SHA256SUMS").status, 0);

    {
        QFile file(working() + "/10000003.01");
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(file.size() / 2));
        QCOMPARE(file.write("?"), 1);
    }
    QVERIFY(QFile::remove(working() + "/10000002.02"));
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 8);
    QVERIFY2(m_cli->out().contains("zmieniony: 10000003.01\n"), qPrintable(m_cli->out()));
    QVERIFY2(m_cli->out().contains("brak: 10000002.02\n"), qPrintable(m_cli->out()));
    QVERIFY2(!m_cli->out().contains("10000001.01"), qPrintable(m_cli->out()));
    const CheckRun check = runSha256Check(working(), ".norvane/SHA256SUMS");
    QVERIFY(check.status != 0);
    QVERIFY2(check.out.contains("10000003.01: FAILED"), qPrintable(check.out));
    QVERIFY2(check.out.contains("10000002.02: FAILED open or read"), qPrintable(check.out));
    QVERIFY2(check.out.contains("10000001.01: OK"), qPrintable(check.out));
}

void TestCliGenerations::restoreRefusedDuringSession()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(readSession(SecondSet), 0);
    const QString first = generations().constFirst();
    const QMap<QString, QByteArray> before = dataFilesOf(working());

    // A session that waits for its device holds the folder.
    norvane::test::DevicePty device;
    QVERIFY(device.isValid());
    m_cli->writeSettings(settingsText(device.slavePath(), working()));
    m_cli->start({"read", "--overwrite"});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(working() + "/.norvane/lock"), 20000);
    QVERIFY(QDir(side(".")).mkdir("other"));
    NorvaneCommand other(side("other"));
    QVERIFY(other.valid());
    QCOMPARE(other.run({"restore", first, "--dir", working(), "--yes"}), 4);
    QVERIFY2(other.err().contains(QStringLiteral("jest zajęty: używa go norvane (proces %1 ")
                                      .arg(m_cli->process().processId())),
             other.transcript());
    QCOMPARE(other.run({"history", "--remove", first, "--dir", working(), "--yes"}), 4);
    QCOMPARE(dataFilesOf(working()), before);
    // The earlier one and the waiting session's own.
    QCOMPARE(generations().size(), 2);

    // The session ends with nothing received: its generation goes again.
    m_cli->interrupt();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(generations(), QStringList{first});
    QCOMPARE(other.run({"restore", first, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), FirstSet);
}

// The lock comes before the old-data check: a held folder is refused with its
// holder's name whether or not --overwrite was given, and nothing is opened.
void TestCliGenerations::sessionRefusedWhileHeld_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("with --overwrite") << true;
    QTest::newRow("without --overwrite") << false;
}

void TestCliGenerations::sessionRefusedWhileHeld()
{
    QFETCH(bool, overwrite);
    writeFiles(working(), FirstSet);
    norvane::test::DevicePty device;
    QVERIFY(device.isValid());
    m_cli->writeSettings(settingsText(device.slavePath(), working()));
    auto holder = startHelper({"lock", working()}, "locked");
    QVERIFY(holder);
    QCOMPARE(m_cli->run(overwrite ? QStringList{"read", "--overwrite"} : QStringList{"read"}), 4);
    QVERIFY2(m_cli->err().contains(QStringLiteral("norvane read: Nie można rozpocząć sesji: Folder roboczy %1 jest zajęty: "
                                                  "używa go history_helper (proces %2 ")
                                       .arg(working())
                                       .arg(holder->processId())),
             m_cli->transcript());
    QVERIFY2(!m_cli->err().contains(QStringLiteral("Znaleziono stare pliki")), m_cli->transcript());
    // Refused before any session began.
    const QStringList events = m_cli->sessionEvents();
    QCOMPARE(events.size(), 1);
    QVERIFY2(events.constFirst().startsWith("history-refused text="), qPrintable(events.join('\n')));
    // The device heard nothing, and nothing was kept.
    QCOMPARE(device.readNow(), QByteArray());
    QCOMPARE(generations(), QStringList());
    QCOMPARE(dataFilesOf(working()), FirstSet);
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

void TestCliGenerations::generationsNotOldData()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(readSession(SecondSet), 0);
    QCOMPARE(generations().size(), 1);
    for (const QString& name : dataFilesOf(working()).keys())
        QVERIFY(QFile::remove(working() + QLatin1Char('/') + name));
    // Only generations hold data files now: no --overwrite is needed.
    QCOMPARE(readSession(ThirdSet, {}), 0);
    QCOMPARE(dataFilesOf(working()), ThirdSet);
}

void TestCliGenerations::generationsNeverServed()
{
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(readSession(SecondSet), 0);
    for (const QString& name : dataFilesOf(working()).keys())
        QVERIFY(QFile::remove(working() + QLatin1Char('/') + name));
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + generations().constFirst()), FirstSet);

    DeviceSimulator load;
    QVERIFY2(load.startOnPty(side("line"), "load", QStringList{"--out", side("received"), "--end-wait", "150"} + UsbLine
                                                      + FirstSet.keys()),
             load.transcript());
    QCOMPARE(m_cli->run({"write"}), 0);
    QVERIFY2(load.waitForEnd(60000), "the simulator did not end");
    // A write session keeps nothing, and its summary line says so last.
    QVERIFY2(m_cli->out().contains(" partial=0 history=off\n"), qPrintable(m_cli->out()));
    QVERIFY2(!m_cli->out().contains("Kopia poprzednich plików"), qPrintable(m_cli->out()));
    QCOMPARE(load.summary().value("files"), QStringLiteral("0"));
    QCOMPARE(load.summary().value("missing"), QString::number(FirstSet.size()));
    QCOMPARE(folderContents(side("received")), (QMap<QString, QByteArray>()));
}

void TestCliGenerations::unusableHistory_data()
{
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("quiet");
    QTest::newRow(".norvane a file") << "file" << "nie jest folderem" << true;
    QTest::newRow(".norvane a file, not quiet") << "file" << "nie jest folderem" << false;
    QTest::newRow(".norvane a link out of the folder") << "link" << "dowiązaniem symbolicznym" << true;
    QTest::newRow("its history a file") << "history" << "" << true;
}

void TestCliGenerations::unusableHistory()
{
    QFETCH(QString, meta);
    QFETCH(QString, cause);
    QFETCH(bool, quiet);
    writeFiles(working(), FirstSet);
    const QString outside = side("outside");
    QVERIFY(QDir().mkpath(outside));
    const QString dotNorvane = working() + "/.norvane";
    if (meta == "file") {
        QFile file(dotNorvane);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (meta == "link") {
        QVERIFY(QFile::link(outside, dotNorvane));
    } else {
        QVERIFY(QDir().mkpath(dotNorvane));
        QFile file(dotNorvane + "/history");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    m_cli->writeSettings(settingsText(side("line"), working()));

    // The session goes on with its exit status, and its staging keeps each
    // file until its new copy is whole; that the set it replaced is not kept
    // is a warning that --quiet does not silence, and the summary says so.
    QCOMPARE(readSession(SecondSet, quiet ? QStringList{"--overwrite", "--quiet"} : QStringList{"--overwrite"}), 0);
    QMap<QString, QByteArray> now = FirstSet;
    now.insert(SecondSet);
    QCOMPARE(dataFilesOf(working()), now);
    QCOMPARE(m_cli->summary().value("history"), QStringLiteral("none"));
    QVERIFY2(m_cli->out().contains("\nKopia poprzednich plików: nie powstała\n"), qPrintable(m_cli->out()));
    const QString err = m_cli->err();
    const qsizetype at = err.indexOf(QStringLiteral("Uwaga: Poprzednie pliki nie zosta")) + 7;
    QVERIFY2(at >= 7, m_cli->transcript());
    const QString line = err.mid(at, err.indexOf(QLatin1Char('\n'), at) - at);
    QVERIFY2(line.contains(cause), qPrintable(line));
    QVERIFY2(err.count(line) == 1, qPrintable(err));
    QVERIFY2(m_cli->sessionLog().contains(QStringLiteral("history text=\"%1\"").arg(line)), qPrintable(m_cli->sessionLog()));
    // Nothing was written through the link, nor where the history should be.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(QFileInfo(dotNorvane).isSymLink(), meta == "link");
    QCOMPARE(QFileInfo(dotNorvane + (meta == "history" ? "/history" : "")).isFile(), meta != "link");
}

using FileSet = QMap<QString, QByteArray>;
using Sets = QList<FileSet>;

void TestCliGenerations::summaryOfChanges_data()
{
    QTest::addColumn<QString>("keep");
    QTest::addColumn<Sets>("earlier");     // sessions before, over FirstSet
    QTest::addColumn<bool>("startEmpty");  // no FirstSet in the folder
    QTest::addColumn<FileSet>("received");
    QTest::addColumn<QString>("history");  // "kept": the newest generation's stamp
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("removedBy"); // the session log's generation-removed, if any

    QTest::newRow("kept") << "" << Sets{} << false << SecondSet << "kept" << "nowe: 0, zmienione: 1, bez zmian: 1"
                          << "10000001.01" << "";
    QTest::newRow("the same set: removed again")
        << "" << Sets{} << false << FirstSet << "unchanged" << "nowe: 0, zmienione: 0, bez zmian: 3" << "" << "unchanged";
    QTest::newRow("an empty folder") << "" << Sets{} << true << FirstSet << "empty"
                                     << "nowe: 3, zmienione: 0, bez zmian: 0" << "10000001.01, 10000002.02, 10000003.01"
                                     << "";
    // Without a generation the bytes before are unknown.
    QTest::newRow("Keep=0") << "[History]\nKeep=0\n" << Sets{} << false << SecondSet << "off"
                            << "nowe: 0, zmienione: 0, bez zmian: 0, zastąpione bez porównania: 2"
                            << "10000001.01, 10000002.02" << "";
    QTest::newRow("Keep=1: the earlier one pruned")
        << "[History]\nKeep=1\n" << Sets{SecondSet} << false << ThirdSet << "kept"
        << "nowe: 1, zmienione: 0, bez zmian: 0" << "10000004.01" << "prune";
}

// The command's summary against the files on disk, under --quiet: the
// working folder, what changed and what became of the set it began with.
void TestCliGenerations::summaryOfChanges()
{
    QFETCH(QString, keep);
    QFETCH(Sets, earlier);
    QFETCH(bool, startEmpty);
    QFETCH(FileSet, received);
    QFETCH(QString, history);
    QFETCH(QString, changes);
    QFETCH(QString, names);
    QFETCH(QString, removedBy);
    QVERIFY(QDir().mkpath(working()));
    if (!startEmpty)
        writeFiles(working(), FirstSet);
    m_cli->writeSettings(settingsText(side("line"), working(), keep));
    for (const auto& set : earlier)
        QCOMPARE(readSession(set), 0);
    const QStringList before = generations();

    QCOMPARE(readSession(received, {"--overwrite", "--quiet"}), 0);
    const QString expectedHistory = history == "kept" ? generations().constLast() : history;
    if (history == "kept")
        QVERIFY(!before.contains(expectedHistory));
    QCOMPARE(m_cli->summary().value("history"), expectedHistory);
    const QString out = m_cli->out();
    QVERIFY2(out.contains(QStringLiteral("partial=0 history=%1\n").arg(expectedHistory)), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("\nFolder roboczy %1: %2\n").arg(working(), changes)), qPrintable(out));
    QCOMPARE(out.contains(QStringLiteral("\nNowe lub zmienione: %1\n").arg(names)), !names.isEmpty());
    QVERIFY2(out.contains("\nKopia poprzednich plików: "), qPrintable(out));
    // --quiet: nothing but the summary.
    QCOMPARE(m_cli->err(), QString());

    const QStringList events = m_cli->sessionEvents();
    QStringList removed;
    for (const QString& event : events) {
        if (event.startsWith("generation-removed "))
            removed << event;
    }
    if (removedBy.isEmpty()) {
        QCOMPARE(removed, QStringList());
    } else if (removedBy == "prune") {
        QCOMPARE(removed, QStringList{QStringLiteral("generation-removed stamp=%1 by=prune").arg(before.constFirst())});
        QCOMPARE(generations(), QStringList{expectedHistory});
    } else {
        QCOMPARE(removed.size(), 1);
        QVERIFY2(QRegularExpression("^generation-removed stamp=\\d{8}T\\d{6}Z by=unchanged$").match(removed[0]).hasMatch(),
                 qPrintable(removed[0]));
        QCOMPARE(generations(), QStringList());
    }
}

QTEST_GUILESS_MAIN(TestCliGenerations)
#include "tst_cli_generations.moc"
