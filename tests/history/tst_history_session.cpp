// A read session's history as the session drives it: the folder's lock from
// begin() to end(), ready() once the generation is kept (on its own thread),
// the manifest at the end from the hashes of the files as they were stored,
// the generation removed after an identical re-backup, Keep, and a .norvane
// that cannot be used costing only the history, never the session.
#include "HistoryFolder.h"

#include "session/history/HashingDataStore.h"
#include "session/history/HistoryLock.h"
#include "session/history/SessionHistory.h"
#include "settings/RangedSetting.h"
#include "tests/support/FolderContents.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace norvane;
using namespace norvane::history;

namespace {

// The start is a constant and in UTC, so a run depends on neither the clock nor the machine's time
// zone. beginWaitsForTheEnd() adds 60 s to it for its second session.
const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Stores a set through the hashing store, as the engine does: slot by slot.
void receive(HashingDataStore& store, const QMap<QString, QByteArray>& files)
{
    // QMap iterates in key order, so the files arrive sorted by name whatever order the set was
    // built in.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        store.beginFile(it.key().toStdString());
        // A 1300-byte file goes in as slots 0, 1 and 2 of 512, 512 and 276 bytes. An empty file
        // gets no slot, just its begin and its completion.
        for (qsizetype at = 0; at < it.value().size(); at += 512) {
            const QByteArray slot = it.value().mid(at, 512);
            store.storeSlot(int(at / 512), reinterpret_cast<const std::uint8_t*>(slot.constData()), std::size_t(slot.size()));
        }
        store.completeFile();
    }
}

// Keep as a session's start reads it.
RangedSetting keepIn(const HistoryFolder& folder)
{
    // Only session() puts a kestro.ini, and it has to do so before this call; the other tests run
    // with whatever the reader gives without one.
    return readRangedSetting(folder.filePath("kestro.ini"), settingskeys::Keep);
}

// Asks by trying to take the lock. This works from inside the holding process because a second
// HistoryLock there is refused as well. The probe is a local object, gone again when the call
// returns.
bool lockFree(const QString& folder)
{
    HistoryLock lock(folder);
    QString error;
    return lock.acquire(&error);
}

} // namespace

// Qt Test runs the private slots in the order declared, and session() once per row of
// session_data(). Each test builds its own folder and SessionHistory, so neither a lock nor a
// generation carries over from one to the next.
class TestHistorySession : public QObject {
    Q_OBJECT
private slots:
    void session_data();
    void session();
    void refusedWhileHeld();
    void unusableHistory();
    void endBeforeReady();
    void endOnItsOwnThread();
    void beginWaitsForTheEnd();
};

void TestHistorySession::session_data()
{
    // QFETCH finds a column by this name and type, so a change here needs the same change in
    // session().
    QTest::addColumn<QString>("settings");
    QTest::addColumn<bool>("links");
    QTest::addColumn<bool>("sameAgain");
    QTest::addColumn<int>("generations");
    QTest::addColumn<bool>("rejected");
    QTest::addColumn<HistoryOutcome::Kind>("outcome");
    QTest::newRow("new files, links") << "" << true << false << 1 << false << HistoryOutcome::Kind::Kept;
    QTest::newRow("new files, copies") << "" << false << false << 1 << false << HistoryOutcome::Kind::Kept;
    // begin() does keep a generation here. It is end() that finds the folder unchanged and removes
    // it, hence 0 generations but not Off.
    QTest::newRow("the same files again") << "" << true << true << 0 << false << HistoryOutcome::Kind::Unchanged;
    // Off stops the generation and nothing else: session() still expects ready(), the lock and a
    // full manifest in this row.
    QTest::newRow("Keep=0") << "[History]\nKeep=0\n" << true << false << 0 << false << HistoryOutcome::Kind::Off;
    // 5000 lies outside 0-1000, so the default of 30 applies: a generation is kept and one warning
    // is told.
    QTest::newRow("Keep=5000: the default")
        << "[History]\nKeep=5000\n" << true << false << 1 << true << HistoryOutcome::Kind::Kept;
}

void TestHistorySession::session()
{
    QFETCH(QString, settings);
    QFETCH(bool, links);
    QFETCH(bool, sameAgain);
    QFETCH(int, generations);
    QFETCH(bool, rejected);
    QFETCH(HistoryOutcome::Kind, outcome);
    HistoryFolder folder;
    const QMap<QString, QByteArray> before = sampleSet(5, 'a');
    folder.putSet(before);
    folder.put("kestro.ini", settings.toUtf8());
    // The hashing store is built on this one, which is declared first and so outlives it. What
    // receive() stores passes through the hashing store into the folder.
    StagingStore files(folder.path());
    HashingDataStore store(files);

    SessionHistory history;
    // The link call has to be replaced before begin(), which starts the work on the generation.
    // With links refused the files must be copied.
    if (!links)
        history.setLinkCall(refuseLink);
    // The spies are connected before begin(), so that a warning told during that call is counted
    // too.
    QSignalSpy ready(&history, &SessionHistory::ready);
    QSignalSpy lines(&history, &SessionHistory::statusLine);
    QSignalSpy warnings(&history, &SessionHistory::warning);
    QString error;
    QVERIFY(history.begin(folder.path(), keepIn(folder), kStart, &error));
    // The lock is already held when begin() returns, before the generation is ready.
    QVERIFY(!lockFree(folder.path()));
    // The wait runs the event loop, which the news from the history's thread needs to get here.
    QVERIFY(ready.wait(20000));
    QVERIFY(history.isReady());

    QMap<QString, QByteArray> received = sameAgain ? before : sampleSet(3, 'x');
    // With sameAgain the extra file is taken out again below, so the session receives exactly what
    // the folder already holds.
    received.insert("2000000B.0C", QByteArray(1300, 'n'));
    if (sameAgain)
        received.remove("2000000B.0C");
    receive(store, received);
    // The hashes are asked for after the last completeFile(), so they cover the whole set. This
    // form of the end is synchronous: the lock is free on the next line.
    history.end(store.receivedFiles());
    QVERIFY(lockFree(folder.path()));

    const CheckRun check = runSha256Check(folder.path(), ".norvane/SHA256SUMS");
    QVERIFY2(check.status == 0, qPrintable(check.out));
    // An exit status of 0 would also come from a manifest that lists too few files. Counting the
    // OK lines shows that it names every data file, those not received this time included.
    QCOMPARE(check.out.count(": OK"), folder.dataFiles().size());
    const QList<Generation> kept = History(folder.path()).generations();
    QCOMPARE(kept.size(), generations);
    QCOMPARE(history.outcome().kind, outcome);
    // kept[0] exists here: the rows that expect Kept expect one generation, and a wrong count has
    // already ended the test above.
    if (outcome == HistoryOutcome::Kind::Kept)
        QCOMPARE(history.outcome().stamp, kept[0].stamp.name());
    // The whole list is compared, so an unexpected warning fails a row just as a missing one does.
    QStringList seenWarnings;
    for (const QList<QVariant>& line : warnings)
        seenWarnings << line[0].toString();
    QCOMPARE(seenWarnings, rejected ? QStringList{QStringLiteral("Nieprawidłowa wartość Keep \"5000\" w sekcji [History] (dozwolone 0-1000), przyjęto 30")}
                                    : QStringList());
    QStringList expectedLines;
    // The generation holds the set from before the session, so its size follows from before and
    // not from received: 5 files and 2 lists make 7.
    if (generations == 1) {
        // The data files, SHA256SUMS and GENERATION.
        QCOMPARE(folderContents(kept[0].path).size(), before.size() + 2);
        QCOMPARE(runSha256Check(kept[0].path, "SHA256SUMS").status, 0);
        expectedLines << QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(kept[0].path);
    }
    QStringList seen;
    for (const QList<QVariant>& line : lines)
        seen << line[0].toString();
    QCOMPARE(seen, expectedLines);
}

void TestHistorySession::refusedWhileHeld()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    // The holder is a separate process, so the number in the refusal can be told from this test's
    // own.
    auto holder = startHelper({"lock", folder.path()}, "locked");
    QVERIFY(holder);
    SessionHistory history;
    QSignalSpy ready(&history, &SessionHistory::ready);
    QString error;
    QVERIFY(!history.begin(folder.path(), keepIn(folder), kStart, &error));
    QVERIFY2(error.contains(QStringLiteral("proces %1").arg(holder->processId())), qPrintable(error));
    QVERIFY(!ready.wait(200));
    // The end of a session that was refused must do nothing: the folder still belongs to the
    // holder.
    history.end({});
    QVERIFY(History(folder.path()).generations().isEmpty());
    // The helper keeps the lock until its input closes.
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

void TestHistorySession::unusableHistory()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    QTemporaryDir outside;
    // The history's folder is now a link to a directory elsewhere, which the history must refuse
    // to use.
    QVERIFY(QFile::link(outside.path(), folder.filePath(".norvane")));
    SessionHistory history;
    QSignalSpy ready(&history, &SessionHistory::ready);
    QSignalSpy lines(&history, &SessionHistory::warning);
    QString error;
    // begin() still succeeds and ready() still comes, so the backup can go on. The refusal shows
    // as one warning and as NotKept.
    QVERIFY(history.begin(folder.path(), keepIn(folder), kStart, &error));
    QVERIFY(ready.wait(5000));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0][0].toString().contains(".norvane jest dowiązaniem symbolicznym"), qPrintable(lines[0][0].toString()));
    history.end({});
    QCOMPARE(history.outcome().kind, HistoryOutcome::Kind::NotKept);
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(folder.dataFiles(), sampleSet(2, 'a'));
}

void TestHistorySession::endBeforeReady()
{
    HistoryFolder folder;
    // 1500 files that have to be copied keep the thread busy, so that the end comes while the
    // generation is still being made.
    const QMap<QString, QByteArray> before = sampleSet(1500, 'a');
    folder.putSet(before);
    SessionHistory history;
    history.setLinkCall(refuseLink);
    QSignalSpy ready(&history, &SessionHistory::ready);
    QString error;
    QVERIFY(history.begin(folder.path(), keepIn(folder), kStart, &error));
    // The window closes at once: the end waits for the generation and then
    // finds it unchanged; no ready() comes after the end.
    history.end({});
    // Delivers what the thread may have queued; without this a late ready() would go unseen.
    QCoreApplication::processEvents();
    QCOMPARE(ready.size(), 0);
    QVERIFY(lockFree(folder.path()));
    QVERIFY(History(folder.path()).generations().isEmpty());
    QCOMPARE(runSha256Check(folder.path(), ".norvane/SHA256SUMS").status, 0);
}

// The end written off the caller's thread: until ended() the folder is
// still the session's (its lock held, nothing told), then everything it did
// is told before ended() and the lock is free.
void TestHistorySession::endOnItsOwnThread()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(1500, 'a'));
    StagingStore files(folder.path());
    HashingDataStore store(files);
    SessionHistory history;
    QSignalSpy ready(&history, &SessionHistory::ready);
    QString error;
    QVERIFY(history.begin(folder.path(), keepIn(folder), kStart, &error));
    QVERIFY(ready.wait(20000));
    receive(store, sampleSet(3, 'x'));

    QStringList told;
    // Connected after ready(), so told holds what the end tells and nothing from the start. Both
    // signals write to one list, which makes their order checkable.
    connect(&history, &SessionHistory::statusLine, this, [&told](const QString& line) { told << line; });
    connect(&history, &SessionHistory::ended, this, [&told, &folder] {
        // The lock is probed inside the slot, which shows that it is free by the time ended() is
        // told, not just some time later.
        told << QStringLiteral("ended, lock free: %1").arg(lockFree(folder.path()));
    });
    history.startEnd(store.receivedFiles());
    // No events run between startEnd() and the checks below, so they see the state before the end
    // is told, however fast the thread is.
    QVERIFY(history.isEnding());
    QVERIFY(!history.isReady());
    QVERIFY(told.isEmpty());
    QVERIFY(!lockFree(folder.path()));
    // The retries run the event loop, and through it the end gets told.
    QTRY_VERIFY_WITH_TIMEOUT(!history.isEnding(), 20000);

    const QList<Generation> kept = History(folder.path()).generations();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(told, (QStringList{QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(kept[0].path),
                                QStringLiteral("ended, lock free: 1")}));
    QCOMPARE(history.outcome().kind, HistoryOutcome::Kind::Kept);
    QCOMPARE(runSha256Check(folder.path(), ".norvane/SHA256SUMS").status, 0);
    // Told once: the queued news of the thread's end adds nothing.
    QCoreApplication::processEvents();
    QCOMPARE(told.size(), 2);
}

// The device's next session begins while the last one's end is still being
// written: it waits for that end, which is told first, and its generation
// holds what the last session received.
void TestHistorySession::beginWaitsForTheEnd()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(1500, 'a'));
    StagingStore files(folder.path());
    HashingDataStore store(files);
    SessionHistory history;
    QSignalSpy ready(&history, &SessionHistory::ready);
    QSignalSpy ended(&history, &SessionHistory::ended);
    QString error;
    QVERIFY(history.begin(folder.path(), keepIn(folder), kStart, &error));
    QVERIFY(ready.wait(20000));
    const QMap<QString, QByteArray> received = sampleSet(3, 'x');
    receive(store, received);
    history.startEnd(store.receivedFiles());

    // No events run since startEnd(), so begin() itself has to finish the pending end. Otherwise
    // the session's own lock would refuse it.
    QVERIFY2(history.begin(folder.path(), keepIn(folder), kStart.addSecs(60), &error), qPrintable(error));
    QCOMPARE(ended.size(), 1);
    QVERIFY(ready.wait(20000));
    const QList<Generation> kept = History(folder.path()).generations();
    QCOMPARE(kept.size(), 2);
    // Generations are listed oldest first: kept[1] is the second session's, and its sums must be
    // those of the bytes just received.
    for (auto it = received.cbegin(); it != received.cend(); ++it)
        QCOMPARE(kept[1].sums.value(it.key()), QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex());
    // The second session received nothing. Its end() is the synchronous one, and it tells ended()
    // too.
    history.end({});
    QCOMPARE(ended.size(), 2);
    QVERIFY(lockFree(folder.path()));
}

QTEST_GUILESS_MAIN(TestHistorySession)
#include "tst_history_session.moc"
