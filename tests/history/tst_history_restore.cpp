// Restoring a generation, or some of its files by name: the folder then
// holds exactly its data files, byte for byte, with the set it had kept as a generation of its own so that the
// restore can be undone; .partial and other files stay; a restore killed
// half-way leaves every data file whole, either as before or as kept.
#include "HistoryFolder.h"

#include "platform/HistoryError.h"
#include "session/history/HistoryLock.h"
#include "session/history/RestoreJob.h"
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using namespace norvane::history;

namespace {

// The time is fixed, so the stamps depend only on the offsets the tests add: session i keeps at i
// seconds, the restores at 100, 200 and 300. Generations made later therefore never shift the
// first two: generations()[0] stays the first set and [1] the second.
const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Three sets, as three read sessions leave them: the second replaces some
// files and adds one, the third is nearly empty.
QList<QMap<QString, QByteArray>> threeSets()
{
    QMap<QString, QByteArray> first = sampleSet(6, 'a');
    // The second set starts as a copy, so it still has every name of the first and differs in two
    // places: the file at index 1 has other bytes, and 2000000B.0C is a name the first lacks.
    // Tests rely on both, one for a file to bring back, the other for a name the first generation
    // must refuse.
    QMap<QString, QByteArray> second = first;
    second[first.keys()[1]] = "replaced in the second";
    second.insert(QStringLiteral("2000000B.0C"), "new in the second");
    QMap<QString, QByteArray> third;
    third.insert(first.firstKey(), "a reset device's only file");
    return {first, second, third};
}

// The sessions that leave the three sets; the generations they keep hold
// the first and then the second.
void runSessions(const HistoryFolder& folder, History& history, const QList<QMap<QString, QByteArray>>& sets)
{
    // Each round keeps what the session before left, then writes its own set. Round 0 finds an
    // empty folder and keeps nothing, round 1 keeps sets[0], round 2 keeps sets[1]. Three sets
    // thus end as two generations with sets[2] in the folder, and two sets as one generation with
    // sets[1] in the folder.
    for (int i = 0; i < sets.size(); ++i) {
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(i)).stamp;
        // Without this the nearly empty third set would only be added to the second's files.
        // Removing the names first also makes putSet create new files, so nothing is written
        // through a hard link into the generation just kept.
        for (const QString& name : folder.dataFiles().keys())
            QFile::remove(folder.filePath(name));
        folder.putSet(sets[i]);
        history.finishSession(kept, {}, 30);
    }
}

} // namespace

// Each test, and each data row, builds its own HistoryFolder and History, so no state passes
// between them and their order does not matter.
class TestHistoryRestore : public QObject {
    Q_OBJECT
private slots:
    void restoreAndUndo_data();
    void restoreAndUndo();
    void damagedGeneration();
    void oneFileAndUndo();
    void jobRestoresByName();
    void namesRefusedBeforeAnyChange_data();
    void namesRefusedBeforeAnyChange();
    void differences_data();
    void differences();
    void killedHalfWay_data();
    void killedHalfWay();
};

void TestHistoryRestore::restoreAndUndo_data()
{
    QTest::addColumn<bool>("links");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links: copies") << false;
}

void TestHistoryRestore::restoreAndUndo()
{
    QFETCH(bool, links);
    HistoryFolder folder;
    History history(folder.path());
    // Only this row replaces the link call; every check below is the same for both rows, so a
    // generation made of copies must restore exactly like one made of links.
    if (!links)
        history.setLinkCall(refuseLink);
    const auto sets = threeSets();
    runSessions(folder, history, sets);
    QCOMPARE(history.generations().size(), 2);
    const QString first = history.generations()[0].stamp.name();
    folder.put(QStringLiteral("3000000C.01.partial"), "half a file");
    folder.put(QStringLiteral("notes.txt"), "the operator's own");

    const RestoreReport report = history.restore(first, kStart.addSecs(100), 30);
    QCOMPARE(folder.dataFiles(), sets[0]);
    QCOMPARE(fileContent(folder.filePath("3000000C.01.partial")), QByteArray("half a file"));
    QCOMPARE(fileContent(folder.filePath("notes.txt")), QByteArray("the operator's own"));
    // All six names count as replaced, though five of them were not in the folder: the third set
    // had only the first. That one name is also in the restored set, so nothing is removed.
    QCOMPARE(report.replaced, sets[0].keys());
    QCOMPARE(report.removed, QStringList());
    QVERIFY(!report.kept.isNull());
    // The restore must also have rewritten the folder's own list. It is checked once by History
    // and once by a separate checksum run over the list file itself.
    QVERIFY(history.verifyFolder().matches());
    QCOMPARE(runSha256Check(folder.path(), ".norvane/SHA256SUMS").status, 0);

    // The restore kept the third set: restoring that undoes it.
    const RestoreReport undo = history.restore(report.kept.name(), kStart.addSecs(200), 30);
    QCOMPARE(folder.dataFiles(), sets[2]);
    QCOMPARE(undo.replaced, QStringList{sets[2].firstKey()});
    // Going back from six files to one: the first gets its old bytes again, the other five go.
    QCOMPARE(undo.removed, sets[0].keys().mid(1));
    QVERIFY(history.verifyFolder().matches());
    QCOMPARE(fileContent(folder.filePath("3000000C.01.partial")), QByteArray("half a file"));

    // The second, replacing and adding.
    history.restore(history.generations()[1].stamp.name(), kStart.addSecs(300), 30);
    QCOMPARE(folder.dataFiles(), sets[1]);
}

// One damaged file blocks any restore that includes it, whole or by name, but not a restore of
// intact files beside it.
void TestHistoryRestore::damagedGeneration()
{
    HistoryFolder folder;
    History history(folder.path());
    const auto sets = threeSets();
    runSessions(folder, history, sets);
    const Generation first = history.generations()[0];
    QFile damaged(first.path + QLatin1Char('/') + sets[0].lastKey());
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // ReadWrite keeps the rest of the file, so a single byte at offset 5 is overwritten. The third
    // set has no file of this name, so the write cannot reach the folder through a hard link.
    QVERIFY(damaged.seek(5));
    QCOMPARE(damaged.write("!"), 1);
    damaged.close();
    // True only for a Damaged error that names exactly the damaged file, both in names() and in
    // its text. A restore that goes through, or an error of another kind, gives false. An empty
    // list of names asks for the whole generation.
    const auto refused = [&](const QStringList& names) {
        try {
            history.restore(first.stamp.name(), kStart.addSecs(100), 30, {}, names);
        } catch (const HistoryError& error) {
            return error.kind() == HistoryError::Kind::Damaged && error.names() == QStringList{sets[0].lastKey()}
                   && error.text().contains(sets[0].lastKey());
        }
        return false;
    };
    QVERIFY(refused({}));
    QVERIFY(refused({sets[0].firstKey(), sets[0].lastKey()}));
    // The check comes before any change: neither refused restore touched the folder or kept a
    // generation, so there are still two.
    QCOMPARE(folder.dataFiles(), sets[2]);
    QCOMPARE(history.generations().size(), 2);

    // Its intact files can still be had one by one.
    const QString intact = sets[0].keys()[2];
    // The folder does not hold this file yet, but it is still reported under replaced. Restoring
    // by name leaves the other files alone, so the folder ends with two: the third set's only file
    // and this one.
    const RestoreReport report = history.restore(first.stamp.name(), kStart.addSecs(100), 30, {}, {intact});
    QCOMPARE(report.replaced, QStringList{intact});
    QMap<QString, QByteArray> expected = sets[2];
    expected.insert(intact, sets[0].value(intact));
    QCOMPARE(folder.dataFiles(), expected);
}

void TestHistoryRestore::oneFileAndUndo()
{
    HistoryFolder folder;
    History history(folder.path());
    const auto sets = threeSets();
    runSessions(folder, history, sets.mid(0, 2));
    const Generation first = history.generations()[0];
    const QString name = sets[0].keys()[1];
    // The test needs a file whose bytes differ between the two sets; with equal bytes it would
    // pass without anything being restored.
    QVERIFY(sets[0][name] != sets[1][name]);
    const QMap<QString, QByteArray> before = folder.dataFiles();

    const RestoreReport report = history.restore(first.stamp.name(), kStart.addSecs(100), 30, {}, {name});
    QCOMPARE(report.replaced, QStringList{name});
    // 2000000B.0C is in the folder but not in the generation. A whole restore would remove it; a
    // restore by name must leave it.
    QVERIFY(report.removed.isEmpty());
    QMap<QString, QByteArray> expected = before;
    expected[name] = sets[0][name];
    QCOMPARE(folder.dataFiles(), expected);
    QVERIFY(history.verifyFolder().matches());

    // The generation kept first holds the whole set as it was.
    QVERIFY(!report.kept.isNull());
    history.restore(report.kept.name(), kStart.addSecs(200), 30);
    QCOMPARE(folder.dataFiles(), before);
    QVERIFY(history.verifyFolder().matches());
}

void TestHistoryRestore::jobRestoresByName()
{
    HistoryFolder folder;
    History history(folder.path());
    const auto sets = threeSets();
    runSessions(folder, history, sets.mid(0, 2));
    const QString name = sets[0].keys()[1];
    RestoreJob job(history, history.generations()[0].stamp.name(), kStart.addSecs(100), 30, {name});
    // The spy is connected before the start so that the signal cannot be missed. Its first
    // argument is the report, its second a text that is empty on success.
    QSignalSpy finished(&job, &RestoreJob::finished);
    job.start();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished[0][1].toString(), QString());
    QCOMPARE(finished[0][0].value<RestoreReport>().replaced, QStringList{name});
    QMap<QString, QByteArray> expected = sets[1];
    expected[name] = sets[0][name];
    QCOMPARE(folder.dataFiles(), expected);
}

void TestHistoryRestore::namesRefusedBeforeAnyChange_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("refused");
    // This name is in the first generation. Mixed with a bad one it shows that one bad name
    // refuses the whole request, and that only the bad one is reported.
    const QString held = sampleSet(6, 'a').firstKey();
    QTest::newRow("a data file the generation does not hold")
        << QStringList{held, "2000000B.0C"} << QStringList{"2000000B.0C"};
    QTest::newRow("no data file name") << QStringList{"notes.txt", held} << QStringList{"notes.txt"};
    QTest::newRow("a path") << QStringList{"../" + held} << QStringList{"../" + held};
    QTest::newRow("its own list") << QStringList{"SHA256SUMS"} << QStringList{"SHA256SUMS"};
}

void TestHistoryRestore::namesRefusedBeforeAnyChange()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, refused);
    HistoryFolder folder;
    History history(folder.path());
    const auto sets = threeSets();
    runSessions(folder, history, sets);
    const QStringList stampsBefore = [&] {
        QStringList stamps;
        for (const Generation& generation : history.generations())
            stamps << generation.stamp.name();
        return stamps;
    }();
    // The bytes of the list are compared as well as the data files, so a rewrite of the list alone
    // would be noticed.
    const QByteArray manifest = fileContent(history.manifestPath());
    try {
        history.restore(stampsBefore[0], kStart.addSecs(100), 30, {}, names);
        QFAIL("restored");
    } catch (const HistoryError& error) {
        QCOMPARE(error.kind(), HistoryError::Kind::NotFound);
        QCOMPARE(error.names(), refused);
    }
    QCOMPARE(folder.dataFiles(), sets[2]);
    QCOMPARE(fileContent(history.manifestPath()), manifest);
    QCOMPARE(history.generations().size(), stampsBefore.size());
}

// QTest can only hold FileState in a data column once it is a known metatype, so this stands
// before the first addColumn that uses it.
Q_DECLARE_METATYPE(FileState)

void TestHistoryRestore::differences_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("withUnchanged");
    QTest::addColumn<FileState>("state");
    QTest::newRow("nothing, unchanged asked for") << "nothing" << true << FileState::Unchanged;
    QTest::newRow("nothing, unchanged left out") << "nothing" << false << FileState::Unchanged;
    QTest::newRow("other bytes, same size") << "edited" << false << FileState::Changed;
    QTest::newRow("longer") << "longer" << false << FileState::Changed;
    QTest::newRow("removed") << "removed" << false << FileState::Missing;
    QTest::newRow("added") << "added" << true << FileState::New;
}

void TestHistoryRestore::differences()
{
    QFETCH(QString, change);
    QFETCH(bool, withUnchanged);
    QFETCH(FileState, state);
    HistoryFolder folder;
    const QMap<QString, QByteArray> set = sampleSet(3, 'a');
    folder.putSet(set);
    History history(folder.path());
    const QString stamp = history.keepGeneration(kStart).stamp.name();
    // The folder has not changed since the generation was kept, and ending the session with that
    // stamp would remove the generation as unchanged. The empty stamp leaves it there to compare
    // with.
    history.finishSession({}, {}, 30);
    // The one file expected to differ. The "added" row points it at a new name inside the call to
    // put, so the checks below follow that file instead.
    QString name = set.keys()[1];
    if (change == QLatin1String("edited"))
        editInPlace(folder.filePath(name));
    else if (change == QLatin1String("longer"))
        folder.put(name, set[name] + 'x');
    else if (change == QLatin1String("removed"))
        QVERIFY(QFile::remove(folder.filePath(name)));
    else if (change == QLatin1String("added"))
        folder.put(name = QStringLiteral("10000001.0A"), "new");

    const QList<FileDifference> list = history.differences(stamp, withUnchanged);
    QStringList names;
    for (const FileDifference& difference : list) {
        names << difference.name;
        const bool inFolder = QFile::exists(folder.filePath(difference.name));
        const bool inGeneration = set.contains(difference.name);
        // A side without the file has size -1 and an invalid time. The added file, for example,
        // has folder size 3 and generation size -1; the removed one has -1 for the folder.
        QCOMPARE(difference.folderSize, inFolder ? QFileInfo(folder.filePath(difference.name)).size() : -1);
        QCOMPARE(difference.generationSize, inGeneration ? set[difference.name].size() : -1);
        QCOMPARE(difference.folderTime.isValid(), inFolder);
        QCOMPARE(difference.generationTime.isValid(), inGeneration);
        if (inFolder)
            QCOMPARE(difference.folderTime, QFileInfo(folder.filePath(difference.name)).lastModified().toUTC());
        if (difference.name != name)
            QCOMPARE(difference.state, FileState::Unchanged);
        else
            QCOMPARE(difference.state, state);
    }
    // With unchanged files asked for, all three names are expected, and the added file makes four.
    // Without them only the differing name is, or none when nothing changed. The names from
    // differences() are not sorted here, so they must already come in name order.
    QStringList expected = withUnchanged ? QStringList(set.keys()) : QStringList();
    if (state != FileState::Unchanged && !expected.contains(name))
        expected << name;
    expected.sort();
    QCOMPARE(names, expected);
}

void TestHistoryRestore::killedHalfWay_data()
{
    QTest::addColumn<bool>("links");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links: copies") << false;
}

// The restore runs in a helper process so that it can be killed without ending the test. Both sets
// have the same 40 names, so at any moment each name must exist with either its old or its new
// bytes.
void TestHistoryRestore::killedHalfWay()
{
    QFETCH(bool, links);
    HistoryFolder folder;
    History history(folder.path());
    QMap<QString, QByteArray> before = sampleSet(40, 'a');
    folder.putSet(before);
    const GenerationStamp kept = history.keepGeneration(kStart).stamp;
    QMap<QString, QByteArray> after;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        after.insert(it.key(), QByteArray(20000, 'n') + it.key().toLatin1());
    for (const QString& name : before.keys())
        QFile::remove(folder.filePath(name));
    folder.putSet(after);
    history.finishSession(kept, {}, 30);

    auto helper = startHelper({"restore", folder.path(), kept.name(), links ? "link" : "copy"}, "restoring");
    QVERIFY(helper);
    int filesDone = 0;
    // Waits for ten "file " lines, and gives up when the helper ends or is silent for 10 seconds.
    // The inner loop counts every line already there, so the helper must not report an eleventh
    // file before it is killed.
    while (filesDone < 10 && helper->state() == QProcess::Running) {
        if (!helper->canReadLine() && !helper->waitForReadyRead(10000))
            break;
        while (helper->canReadLine())
            filesDone += helper->readLine().startsWith("file ") ? 1 : 0;
    }
    QCOMPARE(filesDone, 10);
    ::kill(pid_t(helper->processId()), SIGKILL);
    // The process must be gone before the folder is read, or it could still change files during
    // the checks.
    QVERIFY(helper->waitForFinished(10000));

    int asKept = 0;
    const QMap<QString, QByteArray> now = folder.dataFiles();
    QCOMPARE(now.keys(), before.keys());
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        QVERIFY2(it.value() == before[it.key()] || it.value() == after[it.key()], qPrintable(it.key()));
        asKept += it.value() == before[it.key()] ? 1 : 0;
    }
    // The ten reported files must be back. Having all 40 back would mean the restore had finished
    // and the kill tested nothing.
    QVERIFY2(asKept >= 10 && asKept < before.size(), qPrintable(QString::number(asKept)));

    // The lock of the killed restore is free again, and a second restore
    // finishes the work and leaves no temporary file.
    HistoryLock lock(folder.path());
    QString error;
    // The lock stays held to the end of the test, and the second restore runs under it.
    QVERIFY2(lock.acquire(&error), qPrintable(error));
    history.restore(kept.name(), kStart.addSecs(100), 30);
    QCOMPARE(folder.dataFiles(), before);
    QCOMPARE(QDir(folder.path()).entryList({"*.restore"}, QDir::Files), QStringList());
}

// This main creates a QCoreApplication without a GUI; the wait for the job's signal needs its
// event handling.
QTEST_GUILESS_MAIN(TestHistoryRestore)
#include "tst_history_restore.moc"
