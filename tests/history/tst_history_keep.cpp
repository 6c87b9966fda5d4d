// Which generations a folder keeps: each says why it was made (before a read
// session or before restoring another) and its place in the order of making,
// whatever the clock said; Keep counts each kind apart and never takes what
// the session has just kept; a prune or a manifest that fails is told in a
// line of its own, with the kept line still there; only upper-case names are
// data files.
#include "HistoryFolder.h"

#include "platform/HistoryError.h"
#include "session/history/GenerationInfo.h"
#include "session/history/SessionHistory.h"
#include "settings/RangedSetting.h"
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace norvane;
using namespace norvane::history;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);
// No generation with this stamp exists in these tests. It is only the name recorded as the one
// being restored, which is enough to make a generation of the "before a restore" kind.
const QString kRestored = QStringLiteral("20261218T081203Z");

// The order of the list is kept, so comparing the result checks the order of the generations as
// well as which ones there are.
QStringList stampNames(const QList<Generation>& list)
{
    QStringList names;
    for (const Generation& generation : list)
        names << generation.stamp.name();
    return names;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A generation as an earlier version left it: no GENERATION file.
void makeEarlierKind(const History& history, const GenerationStamp& stamp)
{
    // Without the file a generation has no recorded reason or number: it reads as made before a
    // read session, with sequence 0. Its SHA256SUMS stays, so it still counts as complete.
    QFile::remove(history.generationPath(stamp.name()) + QStringLiteral("/GENERATION"));
}

// A read session that replaces the first data file with bytes of its own.
GenerationStamp session(const HistoryFolder& folder, History& history, const QDateTime& start, int keep,
                        SessionEnd* end = nullptr)
{
    // The order matters: the old set is kept first, then a file is replaced, then the session is
    // finished, which prunes down to keep. The start time goes into the new bytes, so sessions
    // with different starts leave different files.
    const GenerationStamp stamp = history.keepGeneration(start).stamp;
    folder.put(folder.dataFiles().firstKey(), "session of " + start.toString(Qt::ISODate).toUtf8());
    const SessionEnd result = history.finishSession(stamp, {}, keep);
    if (end)
        *end = result;
    return stamp;
}

// A whole read session, as the window and the command line run it, that
// replaces the first data file; the status lines and warnings of its
// history, in the order they came.
QStringList readSession(const HistoryFolder& folder, const QString& settings, const QDateTime& start)
{
    SessionHistory sessionHistory;
    // Created before begin, so that a ready signal sent early is still recorded.
    QSignalSpy ready(&sessionHistory, &SessionHistory::ready);
    QStringList lines;
    // Both signals append to one list, so a test sees status lines and warnings in the order they
    // came, not only each kind by itself.
    const auto keep = [&lines](const QString& line) { lines << line; };
    QObject::connect(&sessionHistory, &SessionHistory::statusLine, keep);
    QObject::connect(&sessionHistory, &SessionHistory::warning, keep);
    QString error;
    // ready is waited for only if begin succeeded. Otherwise, or after 20 seconds, the caller gets
    // a single line that fits no expected one, so its comparison fails and shows the error text.
    if (!sessionHistory.begin(folder.path(), readRangedSetting(settings, settingskeys::Keep), start, &error) || !ready.wait(20000))
        return {QStringLiteral("no session: ") + error};
    // The file is replaced only after ready, when the old set has been kept; replaced sooner, the
    // generation could hold the new bytes.
    folder.put(folder.dataFiles().firstKey(), "received at " + start.toString(Qt::ISODate).toUtf8());
    sessionHistory.end({});
    return lines;
}

} // namespace

// The class has no fields. What a test works on lives in its own local variables, so each row
// starts afresh and can be run alone.
class TestHistoryKeep : public QObject {
    Q_OBJECT
private slots:
    void reasonAndSequence_data();
    void reasonAndSequence();
    void restoreSaysWhichOne();
    void orderOfMaking_data();
    void orderOfMaking();
    void keepPerKind_data();
    void keepPerKind();
    void clockBehind_data();
    void clockBehind();
    void failuresToldApart_data();
    void failuresToldApart();
    void sessionLinesOfAFailedPrune();
    void damagedOlderListStopsNothing_data();
    void damagedOlderListStopsNothing();
    void upperCaseNamesOnly_data();
    void upperCaseNamesOnly();
    void lowerCaseFileIsNoDataFile();
};

void TestHistoryKeep::reasonAndSequence_data()
{
    QTest::addColumn<QString>("restored");
    QTest::addColumn<QString>("tamper");
    QTest::addColumn<QString>("reasonText");
    QTest::addColumn<int>("reason");
    QTest::addColumn<quint64>("sequence");
    // The reasons go through the table as int, so the enum need not be made known to Qt's metatype
    // system.
    const int read = int(GenerationReason::BeforeRead);
    const int restore = int(GenerationReason::BeforeRestore);
    const QString beforeRestore = QStringLiteral("przed przywróceniem kopii ") + kRestored;
    QTest::newRow("before a read session") << QString() << QString() << "przed odczytem" << read << quint64(3);
    QTest::newRow("before a restore") << kRestored << QString() << beforeRestore << restore << quint64(3);
    // With the file gone both facts are lost: the reason falls back to "before a read session" and
    // the number to 0, although a restore had been recorded.
    QTest::newRow("an earlier version's: no file") << kRestored << "remove" << "przed odczytem" << read << quint64(0);
    QTest::newRow("CRLF lines") << kRestored << "crlf" << beforeRestore << restore << quint64(3);
    QTest::newRow("garbled") << kRestored << "garble" << "przed odczytem" << read << quint64(0);
    // The two lines are judged apart: a reason without a valid stamp falls back to the read
    // session, while the number 3 on its own line still counts.
    QTest::newRow("a restore of no stamp") << kRestored << "no stamp" << "przed odczytem" << read << quint64(3);
    // The file behind the link is well formed and says 99. Reading 0 shows that the link is not
    // followed and nothing outside the generation is believed.
    QTest::newRow("a link to a file outside") << QString() << "link" << "przed odczytem" << read << quint64(0);
}

void TestHistoryKeep::reasonAndSequence()
{
    QFETCH(QString, restored);
    QFETCH(QString, tamper);
    QFETCH(QString, reasonText);
    QFETCH(int, reason);
    QFETCH(quint64, sequence);
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    History history(folder.path());
    history.keepGeneration(kStart);
    history.keepGeneration(kStart.addSecs(1));
    // The third generation in the folder, hence sequence 3 in the rows whose number can still be
    // read. An empty restored makes it one kept before a read session.
    const GenerationStamp stamp = history.keepGeneration(kStart.addSecs(2), {}, restored).stamp;
    const QString file = history.generationPath(stamp.name()) + QStringLiteral("/GENERATION");
    // Read before the tampering, as the changed versions are built from it and the untouched row
    // compares its exact text.
    const QByteArray written = fileContent(file);
    QTemporaryDir outside;
    if (tamper == QLatin1String("remove")) {
        QVERIFY(QFile::remove(file));
    } else if (tamper == QLatin1String("crlf")) {
        // replace changes the array it is called on, so it works on a copy and written stays as it
        // was.
        writeFile(file, QByteArray(written).replace("\n", "\r\n"));
    } else if (tamper == QLatin1String("garble")) {
        writeFile(file, "\xff\xfe reason sequence=x\n");
    } else if (tamper == QLatin1String("no stamp")) {
        writeFile(file, QByteArray(written).replace(kRestored.toUtf8(), "yesterday"));
    } else if (tamper == QLatin1String("link")) {
        const QString target = outside.filePath(QStringLiteral("GENERATION"));
        writeFile(target, "reason=przed przywróceniem kopii 20261218T081203Z\nsequence=99\n");
        // The real file has to go first, since QFile::link does not replace a name that is there.
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::link(target, file));
    }

    Generation generation;
    QVERIFY(history.findGeneration(stamp.name(), &generation));
    QCOMPARE(generation.reasonText(), reasonText);
    QCOMPARE(int(generation.reason), reason);
    // A restored stamp is present exactly when the reason is a restore. The row with "yesterday"
    // must therefore leave it empty rather than pass the bad text on.
    QCOMPARE(generation.restoredStamp.isEmpty(), reason == int(GenerationReason::BeforeRead));
    QCOMPARE(generation.sequence, sequence);
    // Damage to GENERATION does not make a generation incomplete, so no row may turn a whole set
    // into one that a prune would take.
    QVERIFY(generation.complete);
    // The same generation is looked up a second way, through the full list, and both ways must
    // give the same reason.
    const QList<Generation> list = history.generations();
    const auto listed = std::find_if(list.cbegin(), list.cend(),
                                     [&](const Generation& listedOne) { return listedOne.stamp.name() == stamp.name(); });
    QVERIFY(listed != list.cend());
    QCOMPARE(listed->reasonText(), reasonText);
    if (tamper.isEmpty())
        QCOMPARE(QString::fromUtf8(written), QStringLiteral("reason=%1\nsequence=3\n").arg(reasonText));
    // The next one is numbered past the highest found, whatever this one says.
    const GenerationStamp next = history.keepGeneration(kStart.addSecs(3)).stamp;
    QVERIFY(history.findGeneration(next.name(), &generation));
    // The second generation still says 2. If this one reads as 0 the next is max(0, 2) + 1 = 3; if
    // it still reads as 3 the next is 4.
    QCOMPARE(generation.sequence, std::max<quint64>(sequence, 2) + 1);
}

void TestHistoryKeep::restoreSaysWhichOne()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    History history(folder.path());
    const GenerationStamp first = session(folder, history, kStart, 30);
    // The restore first keeps the set it is about to replace, and that new generation is the one
    // that must name the restored stamp.
    const RestoreReport report = history.restore(first.name(), kStart.addSecs(60), 30);
    QVERIFY(!report.kept.isNull());
    Generation kept;
    QVERIFY(history.findGeneration(report.kept.name(), &kept));
    QCOMPARE(kept.reason, GenerationReason::BeforeRestore);
    QCOMPARE(kept.restoredStamp, first.name());
    QCOMPARE(kept.reasonText(), QStringLiteral("przed przywróceniem kopii ") + first.name());
    Generation restored;
    QVERIFY(history.findGeneration(first.name(), &restored));
    // Being restored leaves the generation's own reason as it was; only the one kept just before
    // the restore mentions it.
    QCOMPARE(restored.reasonText(), QStringLiteral("przed odczytem"));
    QCOMPARE(stampNames(history.generations()), (QStringList{first.name(), report.kept.name()}));
}

void TestHistoryKeep::orderOfMaking_data()
{
    // Sessions started at these offsets from kStart, in this order; the
    // first earlierKind of them are turned into an earlier version's.
    QTest::addColumn<QList<int>>("offsets");
    QTest::addColumn<int>("earlierKind");
    // The sessions' indices, oldest first.
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("the clock right") << QList<int>{0, 60, 120} << 0 << QList<int>{0, 1, 2};
    // The stamps run backwards here, two hours, one hour and none after kStart, yet the order
    // stays 0, 1, 2 because the sequence numbers decide.
    QTest::newRow("the clock set back") << QList<int>{7200, 3600, 0} << 0 << QList<int>{0, 1, 2};
    QTest::newRow("back, then forward") << QList<int>{3600, 0, 7200, 60} << 0 << QList<int>{0, 1, 2, 3};
    QTest::newRow("an earlier version's first, by stamp")
        << QList<int>{18000, 14400, 0} << 2 << QList<int>{1, 0, 2};
    // With no numbers left only the stamps remain: offsets 0, 60 and 120 belong to sessions 1, 2
    // and 0.
    QTest::newRow("all an earlier version's: by stamp") << QList<int>{120, 0, 60} << 3 << QList<int>{1, 2, 0};
}

void TestHistoryKeep::orderOfMaking()
{
    QFETCH(QList<int>, offsets);
    QFETCH(int, earlierKind);
    QFETCH(QList<int>, order);
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    History history(folder.path());
    QStringList made;
    for (int i = 0; i < offsets.size(); ++i) {
        const GenerationStamp stamp = session(folder, history, kStart.addSecs(offsets[i]), 30);
        // The file is removed before the next session starts, so that session finds the folder as
        // an earlier version would have left it. In the row 18000, 14400, 0 the third session
        // alone keeps a number and comes last, though its stamp is the oldest.
        if (i < earlierKind)
            makeEarlierKind(history, stamp);
        made << stamp.name();
    }
    QStringList expected;
    for (int index : order)
        expected << made[index];
    QCOMPARE(stampNames(history.generations()), expected);
}

void TestHistoryKeep::keepPerKind_data()
{
    // The generations in the order of making: R made before a read session,
    // S before a restore; lower case for one without its SHA256SUMS.
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<int>("keep");
    // Indices into kinds, written as text; the test turns them into stamp names once the
    // generations exist.
    QTest::addColumn<QStringList>("spared");
    // Indices into kinds of the generations left, oldest first.
    QTest::addColumn<QList<int>>("left");
    // Keep counts two of each kind: both R stay, and of the three S only the oldest, index 2,
    // goes.
    QTest::newRow("restores do not push read sets out") << "RRSSS" << 2 << QStringList() << QList<int>{0, 1, 3, 4};
    QTest::newRow("read sets beyond Keep go, a restore stays") << "RSRR" << 2 << QStringList() << QList<int>{1, 2, 3};
    QTest::newRow("both kinds beyond Keep") << "RSRSRS" << 1 << QStringList() << QList<int>{4, 5};
    QTest::newRow("one kind only") << "RRRR" << 3 << QStringList() << QList<int>{1, 2, 3};
    // Keep 5 has room for everything, so r and s go only because they are incomplete.
    QTest::newRow("incomplete ones go, whatever their kind") << "RrSs" << 5 << QStringList() << QList<int>{0, 2};
    QTest::newRow("an incomplete one does not count toward Keep") << "RRr" << 2 << QStringList() << QList<int>{0, 1};
    // Three R compete for two places. The spared index 0 takes one and the newest, index 3, the
    // other, so index 1 goes although it is newer than 0.
    QTest::newRow("a spared one counts toward Keep") << "RRSR" << 2 << QStringList{"0"} << QList<int>{0, 2, 3};
    // Keep 0 switches the pruning off altogether: even the incomplete generation at index 1 stays.
    QTest::newRow("Keep 0 removes none") << "RrS" << 0 << QStringList() << QList<int>{0, 1, 2};
}

void TestHistoryKeep::keepPerKind()
{
    QFETCH(QString, kinds);
    QFETCH(int, keep);
    QFETCH(QStringList, spared);
    QFETCH(QList<int>, left);
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    History history(folder.path());
    QStringList made;
    for (int i = 0; i < kinds.size(); ++i) {
        const bool restore = kinds[i].toUpper() == QLatin1Char('S');
        // Stamps against the order of making, so that only the order decides.
        const QString restored = restore ? kRestored : QString();
        // Each generation is stamped a minute before the one made just before it, so index 3 lies
        // 180 seconds before kStart. A prune that went by stamps would take the wrong ones.
        const GenerationStamp stamp = history.keepGeneration(kStart.addSecs(-60 * i), {}, restored).stamp;
        if (kinds[i].isLower())
            QVERIFY(QFile::remove(history.generationPath(stamp.name()) + QStringLiteral("/SHA256SUMS")));
        made << stamp.name();
    }
    QStringList sparedNames;
    for (const QString& index : spared)
        sparedNames << made[index.toInt()];
    QStringList expectedLeft;
    for (int index : left)
        expectedLeft << made[index];
    QStringList expectedRemoved;
    // Walking made keeps the order of making, and prune is expected to report what it removed in
    // that same order.
    for (const QString& name : made) {
        if (!expectedLeft.contains(name))
            expectedRemoved << name;
    }

    QCOMPARE(history.prune(keep, sparedNames), expectedRemoved);
    QCOMPARE(stampNames(history.generations()), expectedLeft);
    // The directory itself is counted as well, so a generation missing from the list but still
    // lying on disk would be noticed.
    QCOMPARE(QDir(history.historyFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).size(),
             expectedLeft.size());
    QCOMPARE(folder.dataFiles(), sampleSet(2, 'a'));
}

void TestHistoryKeep::clockBehind_data()
{
    // Earlier sessions at these offsets from kStart (hours), then one at
    // kStart, all with the same Keep.
    QTest::addColumn<QList<int>>("earlierHours");
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("clockLine");
    // Hours of the earlier sessions whose generations stay beside the last one's.
    QTest::addColumn<QList<int>>("staying");
    // The session at kStart is made last although its stamp is the oldest. With Keep=2 it stays
    // together with the one made just before it, at +2 hours, and the one at +1 hour goes.
    QTest::newRow("Keep=2, the clock behind both") << QList<int>{1, 2} << 2 << true << QList<int>{2};
    QTest::newRow("Keep=1, the clock behind both") << QList<int>{1, 2} << 1 << true << QList<int>{};
    // One earlier stamp ahead of the clock is enough for the warning line, even when another lies
    // behind it.
    QTest::newRow("Keep=2, behind one only") << QList<int>{-1, 1} << 2 << true << QList<int>{1};
    QTest::newRow("Keep=2, the clock right") << QList<int>{-2, -1} << 2 << false << QList<int>{-1};
}

void TestHistoryKeep::clockBehind()
{
    QFETCH(QList<int>, earlierHours);
    QFETCH(int, keep);
    QFETCH(bool, clockLine);
    QFETCH(QList<int>, staying);
    HistoryFolder folder;
    folder.putSet(sampleSet(4, 'a'));
    const QString settings = folder.filePath(QStringLiteral("kestro.ini"));
    // Keep is given through a settings file, because these sessions read it from there as a user's
    // session does.
    writeFile(settings, QStringLiteral("[History]\nKeep=%1\n").arg(keep).toUtf8());

    for (int hours : earlierHours)
        readSession(folder, settings, kStart.addSecs(3600 * hours));
    // Taken between the earlier sessions and the last one: this is the set the last session
    // replaces, and its generation must hold exactly these files.
    const QMap<QString, QByteArray> before = folder.dataFiles();
    const QStringList lines = readSession(folder, settings, kStart);

    const GenerationStamp own(kStart, 1);
    const QString ownPath = History(folder.path()).generationPath(own.name());
    // The set the session replaced is where the line says, whole.
    History history(folder.path());
    QMap<QString, QByteArray> kept = folderContents(ownPath);
    // folderContents returns the history's own two files as well; without them the rest must equal
    // the data files kept.
    kept.remove(QStringLiteral("SHA256SUMS"));
    kept.remove(QStringLiteral("GENERATION"));
    QCOMPARE(kept, before);
    QCOMPARE(runSha256Check(ownPath, QStringLiteral("SHA256SUMS")).status, 0);
    QStringList expected;
    // The earlier sessions that stay come before the last one, although their stamps are later: in
    // the first row 18:29 stands ahead of 16:29.
    for (int hours : staying)
        expected << GenerationStamp(kStart.addSecs(3600 * hours), 1).name();
    expected << own.name();
    QCOMPARE(stampNames(history.generations()), expected);
    QStringList expectedLines;
    if (clockLine) {
        // The line names the latest stamp among the earlier sessions. In each row that happens to
        // be the last one made too.
        const int newest = *std::max_element(earlierHours.cbegin(), earlierHours.cend());
        expectedLines << clockBehindLine(own, GenerationStamp(kStart.addSecs(3600 * newest), 1));
    }
    expectedLines << QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(ownPath);
    // The whole list is compared, so an extra warning fails the test. The clock line comes before
    // the line that says where the files were kept.
    QCOMPARE(lines, expectedLines);
}

void TestHistoryKeep::failuresToldApart_data()
{
    QTest::addColumn<bool>("pruneFails");
    QTest::addColumn<bool>("manifestFails");
    QTest::newRow("the prune fails") << true << false;
    QTest::newRow("the manifest fails") << false << true;
    QTest::newRow("both fail") << true << true;
}

void TestHistoryKeep::failuresToldApart()
{
    QFETCH(bool, pruneFails);
    QFETCH(bool, manifestFails);
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    History history(folder.path());
    const GenerationStamp oldest = session(folder, history, kStart, 30);
    session(folder, history, kStart.addSecs(60), 30);
    // A folder inside a generation is nothing the history makes: it is left
    // as it is, and so is the generation.
    if (pruneFails)
        QVERIFY(QDir().mkdir(history.generationPath(oldest.name()) + QStringLiteral("/odd")));
    // A folder standing at this name keeps a file of that name from being written, which makes the
    // manifest fail without changing any permissions.
    if (manifestFails)
        QVERIFY(QDir().mkdir(folder.filePath(QStringLiteral(".norvane/SHA256SUMS.new"))));

    const GenerationStamp own = history.keepGeneration(kStart.addSecs(120)).stamp;
    folder.put(QStringLiteral("2000000B.0C"), "new in this session");
    SessionEnd end;
    try {
        // This is the third generation and Keep is 2, so the oldest is due to go. Neither failure
        // may leave as an exception, since the caller would then lose the kept line and the other
        // warning.
        end = history.finishSession(own, {}, 2);
    } catch (const HistoryError& error) {
        QFAIL(qPrintable(QStringLiteral("the session's end raised: ") + error.text()));
    }

    // The same line is expected in every row: the set was kept before anything failed, and the
    // user must still learn where it is.
    QCOMPARE(end.statusLine,
             QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(history.generationPath(own.name())));
    // When both fail, the warning about the manifest comes first and the one about the prune last.
    QStringList expected;
    if (manifestFails)
        expected << QStringLiteral("Nie zapisano listy sum plików: ");
    if (pruneFails)
        expected << QStringLiteral("Nie usunięto kopii %1: ").arg(oldest.name());
    QCOMPARE(end.warnings.size(), expected.size());
    // Only the start of each warning is fixed here; the detail that follows is left open.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(end.warnings[i].startsWith(expected[i]), qPrintable(end.warnings[i]));
    if (pruneFails)
        QVERIFY2(end.warnings.constLast().contains(QStringLiteral("odd")), qPrintable(end.warnings.constLast()));
    // A generation that could not be removed must not be reported as pruned.
    QCOMPARE(end.pruned, pruneFails ? QStringList() : QStringList{oldest.name()});
    // A manifest that failed is the last one written, still true for the files it lists.
    const CheckRun check = runSha256Check(folder.path(), QStringLiteral(".norvane/SHA256SUMS"));
    QVERIFY2(check.status == 0, qPrintable(check.out));
    // The file received in this session is listed only if the new manifest was written. If that
    // failed, the list from the session before is still in place, and it stays true because this
    // session added a file and changed none.
    QCOMPARE(check.out.contains(QStringLiteral("2000000B.0C: OK")), !manifestFails);
    Generation generation;
    QVERIFY(history.findGeneration(own.name(), &generation));
    QVERIFY(history.verifyGeneration(own.name()).matches());
}

void TestHistoryKeep::sessionLinesOfAFailedPrune()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    const QString settings = folder.filePath(QStringLiteral("kestro.ini"));
    writeFile(settings, "[History]\nKeep=1\n");
    readSession(folder, settings, kStart);
    const History history(folder.path());
    const QString oldest = history.generationPath(GenerationStamp(kStart, 1).name());
    // Keep is 1, so the next session has to prune this generation and stumbles over the folder
    // inside it.
    QVERIFY(QDir().mkdir(oldest + QStringLiteral("/odd")));

    const QStringList lines = readSession(folder, settings, kStart.addSecs(60));
    // Exactly two lines: where the set was kept, then the failed removal. The first must not be
    // lost or displaced by the second.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("Poprzednie pliki z danymi zachowano w %1")
                           .arg(history.generationPath(GenerationStamp(kStart.addSecs(60), 1).name())));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Nie usunięto kopii %1: ").arg(GenerationStamp(kStart, 1).name())),
             qPrintable(lines[1]));
    // The failed prune does not keep the manifest from being written, and it matches the files as
    // the session left them.
    QCOMPARE(runSha256Check(folder.path(), QStringLiteral(".norvane/SHA256SUMS")).status, 0);
}

void TestHistoryKeep::damagedOlderListStopsNothing_data()
{
    // Which of three generations, oldest first, has a list that is no list.
    QTest::addColumn<int>("damaged");
    QTest::newRow("the oldest, beyond Keep") << 0;
    // The newest of the three is left out of the rows, since its list is the one that keeping a
    // set reads.
    QTest::newRow("one within Keep") << 1;
}

// Keeping a set reads only the newest generation's list, and a prune reads
// none: another generation's damaged list stops neither. It is whole all
// the same (its list is there) and goes only when it is beyond Keep.
void TestHistoryKeep::damagedOlderListStopsNothing()
{
    QFETCH(int, damaged);
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    History history(folder.path());
    QList<GenerationStamp> made;
    for (int i = 0; i < 3; ++i)
        made << session(folder, history, kStart.addSecs(60 * i), 30);
    writeFile(history.generationPath(made[damaged].name()) + QStringLiteral("/SHA256SUMS"), "no list of sums\n");

    KeptGeneration kept;
    try {
        // An exception here would mean that the old damage stopped the set from being kept, so it
        // is turned into a failure with its text.
        kept = history.keepGeneration(kStart.addSecs(180));
    } catch (const HistoryError& error) {
        QFAIL(qPrintable(QStringLiteral("the set was not kept: ") + error.text()));
    }
    QVERIFY(!kept.stamp.isNull());
    folder.put(QStringLiteral("2000000B.0C"), "new in this session");
    const SessionEnd end = history.finishSession(kept.stamp, {}, 3);

    QCOMPARE(end.warnings, QStringList());
    // Four generations and Keep 3: the oldest goes in both rows, damaged or not. In the second row
    // the damaged one is within Keep and stays.
    QCOMPARE(end.pruned, QStringList{made[0].name()});
    // The stamps rise by 60 seconds, so sorting by name gives the order of making. The folders
    // themselves are listed, which does not depend on any SHA256SUMS being readable.
    QCOMPARE(QDir(history.historyFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{made[1].name(), made[2].name(), kept.stamp.name()}));
    QVERIFY(history.verifyGeneration(kept.stamp.name()).matches());
    QCOMPARE(runSha256Check(folder.path(), QStringLiteral(".norvane/SHA256SUMS")).status, 0);
}

void TestHistoryKeep::upperCaseNamesOnly_data()
{
    // The rows hold to eight hexadecimal digits, a point and two more characters, with letters in
    // upper case. Each refused name breaks one of these rules, apart from the all lower-case one,
    // which breaks the case rule on both sides of the point.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dataFile");
    QTest::newRow("as the engine builds it") << "1A370B05.0C" << true;
    QTest::newRow("digits only") << "10000000.01" << true;
    QTest::newRow("lower case") << "1a370b05.0c" << false;
    QTest::newRow("lower case extension") << "1A370B05.0c" << false;
    QTest::newRow("mixed case") << "1A370b05.0C" << false;
    QTest::newRow("seven digits") << "1A370B0.0C" << false;
    QTest::newRow("three after the point") << "1A370B05.0C0" << false;
    QTest::newRow("not hexadecimal") << "1G370B05.0C" << false;
    QTest::newRow("a part") << "1A370B05.0C.partial" << false;
    QTest::newRow("no point") << "1A370B050C" << false;
}

void TestHistoryKeep::upperCaseNamesOnly()
{
    QFETCH(QString, name);
    QFETCH(bool, dataFile);
    // The rule looks at the name alone, so this test needs no folder and no file.
    QCOMPARE(History::isDataFileName(name), dataFile);
}

void TestHistoryKeep::lowerCaseFileIsNoDataFile()
{
    // On Linux the write session would never send it: it is not kept, not
    // listed, not counted as new against the manifest.
    HistoryFolder folder;
    const QMap<QString, QByteArray> set = sampleSet(2, 'a');
    folder.putSet(set);
    folder.put(QStringLiteral("1a370b05.0c"), "the operator's own file");
    History history(folder.path());
    // The folder now holds three files, but only the two upper-case ones are counted.
    QCOMPARE(history.dataFiles().size(), set.size());
    const GenerationStamp stamp = history.keepGeneration(kStart).stamp;
    Generation generation;
    QVERIFY(history.findGeneration(stamp.name(), &generation));
    QCOMPARE(generation.fileCount, set.size());
    // The count alone could hide a swap, so the lower-case file is looked for by name in the
    // generation.
    QVERIFY(!QFile::exists(generation.path + QStringLiteral("/1a370b05.0c")));
    history.finishSession(stamp, {}, 30);
    QVERIFY(history.verifyFolder().matches());
    // The lower-case file still lies in the folder and is in no manifest, yet it must not appear
    // as added; this is asserted apart from matches() so that a failure tells which of the two
    // broke.
    QVERIFY(history.verifyFolder().added.isEmpty());
}

QTEST_GUILESS_MAIN(TestHistoryKeep)
#include "tst_history_keep.moc"
