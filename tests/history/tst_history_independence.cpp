// Kept sets that nothing written in the working folder can change: after
// read sessions and restores, a write into every data file where it lies
// (as `dd conv=notrunc` does) leaves every generation matching its
// SHA256SUMS, with hard links between generations, with copies, with clones
// (a stand-in and a real btrfs); generations of the earlier kind, hard links
// to the folder's own files, are made independent first, and where there is
// no room for that the session is told and goes on.
#include "HistoryFolder.h"

#include "platform/HistoryError.h"
#include "session/history/SessionHistory.h"
#include "settings/RangedSetting.h"
#include "tests/faults/FaultConditions.h"
#include "tests/support/FolderContents.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace norvane;
using namespace norvane::history;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);
// This stamp lies 29 minutes before kStart, so a generation that carries it is older than one kept
// at kStart or later.
const QString kEarlier = QStringLiteral("20261225T160000Z");

// The way a generation gets its bytes in a row of the test. The test brings it about by replacing
// the history's link and clone calls, so that the other ways are closed or, for the clones,
// counted.
enum class Placement { HardLinks, Copies, CloneStandIn, RealClones };

// Two names with one inode are one file, so a write through either changes both. lstat keeps a
// symbolic link from being followed to its target; 0 stands for a path that cannot be examined.
// The numbers compare only within one file system, which holds here as the history lies inside the
// working folder.
quint64 inodeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Intersecting two of these sets gives the files that two folders share. Names that are no data
// files, such as SHA256SUMS, are left out, and names linked to one inode count once.
QSet<quint64> dataInodes(const QString& folder)
{
    QSet<quint64> inodes;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (History::isDataFileName(name))
            inodes << inodeOf(folder + QLatin1Char('/') + name);
    }
    return inodes;
}

// WriteOnly alone truncates a file that is already there and keeps its inode, so writing over a
// hard-linked name would change its other names too. A caller that wants a new file removes the
// old one first. A failed write aborts the whole run, as the tests mean nothing without their
// files.
void writeFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

// A generation as the earlier version made them: hard links to the folder's
// data files and their SHA256SUMS.
void makeEarlierGeneration(const QString& working, const QString& stamp)
{
    const QString kept = working + QStringLiteral("/.norvane/history/") + stamp;
    QVERIFY(QDir().mkpath(kept));
    HashList sums;
    for (const QString& name : QDir(working).entryList(QDir::Files)) {
        if (!History::isDataFileName(name))
            continue;
        const QString path = working + QLatin1Char('/') + name;
        // A hard link copies no bytes: the kept name and the working name are one inode, and this
        // is the sharing the history has to undo.
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept + QLatin1Char('/') + name).constData()),
                 0);
        // The sum is of the bytes at the time of linking. A later write through the working name
        // reaches the kept file as well but not this list, and so the mismatch arises that the
        // "edited while shared" rows look for.
        sums.insert(name, QCryptographicHash::hash(fileContent(path), QCryptographicHash::Sha256).toHex());
    }
    QFile list(kept + QStringLiteral("/SHA256SUMS"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(formatHashList(sums));
}

void editEveryDataFile(const QString& folder)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        if (History::isDataFileName(name))
            editInPlace(folder + QLatin1Char('/') + name);
    }
}

// Every generation matches its own SHA256SUMS (sha256sum -c), holds only
// read-only data files and shares none with the folder.
void checkGenerationsIntact(const History& history)
{
    // Taken once for all generations, since nothing in the loop below writes to the folder.
    const QSet<quint64> folderInodes = dataInodes(history.workingFolder());
    const QList<Generation> list = history.generations();
    // With no generations the loop would check nothing and pass, so an empty list is a failure by
    // itself.
    QVERIFY(!list.isEmpty());
    for (const Generation& generation : list) {
        const CheckRun check = runSha256Check(generation.path, QStringLiteral("SHA256SUMS"));
        QVERIFY2(check.status == 0, qPrintable(generation.stamp.name() + QLatin1Char(' ') + check.out));
        for (const QString& name : QDir(generation.path).entryList(QDir::Files)) {
            if (!History::isDataFileName(name))
                continue;
            const QString path = generation.path + QLatin1Char('/') + name;
            QCOMPARE(permissionsOf(path), 0444);
            QVERIFY2(!folderInodes.contains(inodeOf(path)), qPrintable(path));
        }
    }
}

} // namespace

// This lets a Placement travel through the test table's QVariant cells. It specialises a template
// of Qt's, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Placement)

class TestHistoryIndependence : public QObject {
    Q_OBJECT
private slots:
    void inPlaceEditSparesGenerations_data();
    void inPlaceEditSparesGenerations();
    void earlierKindMadeIndependent_data();
    void earlierKindMadeIndependent();
    void noRoomToMakeIndependent();
};

void TestHistoryIndependence::inPlaceEditSparesGenerations_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<bool>("restore");
    const QList<QPair<const char*, Placement>> placements{{"hard links", Placement::HardLinks},
                                                         {"copies", Placement::Copies},
                                                         {"clones (stand-in)", Placement::CloneStandIn},
                                                         {"clones (btrfs)", Placement::RealClones}};
    // Four placements, each with and without a restore, make eight rows.
    for (const auto& [name, placement] : placements) {
        QTest::addRow("%s, after read sessions", name) << placement << false;
        QTest::addRow("%s, after a restore", name) << placement << true;
    }
}

void TestHistoryIndependence::inPlaceEditSparesGenerations()
{
    QFETCH(Placement, placement);
    QFETCH(bool, restore);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // Declared after scratch and so destroyed before it: the mount object goes first, then the
    // directory that holds its image and mount point.
    std::unique_ptr<LoopMount> btrfs;
    QString working = scratch.filePath(QStringLiteral("work"));
    if (placement == Placement::RealClones) {
        btrfs = std::make_unique<LoopMount>(scratch.path(), QStringLiteral("btrfs"), 128 * 1024 * 1024);
        if (!btrfs->isMounted())
            QSKIP("no btrfs image can be mounted here");
        working = btrfs->path() + QStringLiteral("/work");
    }
    QVERIFY(QDir().mkpath(working));

    History history(working);
    std::atomic<int> clones{0};
    // HardLinks refuses only clones, Copies refuses both calls, and CloneStandIn refuses links so
    // that its counted copying is used. RealClones leaves links allowed, which is why its
    // generations can still share files with each other.
    switch (placement) {
    case Placement::HardLinks:
        history.setCloneCall(refuseClone);
        break;
    case Placement::Copies:
        history.setLinkCall(refuseLink);
        history.setCloneCall(refuseClone);
        break;
    case Placement::CloneStandIn:
        history.setLinkCall(refuseLink);
        history.setCloneCall([&](int source, int target, QString* reason) {
            ++clones;
            return cloneByCopying(source, target, reason);
        });
        break;
    case Placement::RealClones:
        history.setCloneCall([&](int source, int target, QString* reason) {
            // Only clones that succeeded are counted here, since the system may refuse one; the
            // count is checked further down.
            const bool made = systemClone(source, target, reason);
            clones += made ? 1 : 0;
            return made;
        });
        break;
    }

    // Two read sessions, each replacing one file; the second generation
    // holds files unchanged since the first.
    QMap<QString, QByteArray> set = sampleSet(6, 'a');
    writeFiles(working, set);
    for (int session = 0; session < 2; ++session) {
        // The set is kept before a file is replaced, so each generation holds what its session
        // found: the first has the untouched sample, the second has the file received in session
        // 1.
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(session)).stamp;
        QVERIFY(!kept.isNull());
        set[set.keys()[session]] = QByteArray("received in session ") + char('1' + session);
        // Removing the name first makes the new bytes a new inode. Writing over the old file would
        // be an edit in place, which is left for the end of the test.
        QVERIFY(QFile::remove(working + QLatin1Char('/') + set.keys()[session]));
        writeFiles(working, {{set.keys()[session], set[set.keys()[session]]}});
        history.finishSession(kept, {}, 30);
    }
    const QList<Generation> sessions = history.generations();
    QCOMPARE(sessions.size(), 2);
    // Only between generations, and only where the bytes are the same.
    const QSet<quint64> shared = dataInodes(sessions[0].path) & dataInodes(sessions[1].path);
    // Six files less the one replaced between the two generations leave 5 with the same bytes.
    // They are shared where hard links are allowed; where links are refused each generation has
    // files of its own, which gives 0.
    QCOMPARE(shared.size(), placement == Placement::HardLinks || placement == Placement::RealClones ? 5 : 0);
    // Without this count a history that made plain copies instead would pass the rest of the test
    // unnoticed.
    if (placement == Placement::CloneStandIn || placement == Placement::RealClones)
        QVERIFY(clones > 0);

    if (restore) {
        // The oldest generation holds the sample as it was before both sessions, so the first file
        // must come back with its first bytes, not those of session 1. Keep is 30, far above the
        // generations made, so none is pruned.
        const RestoreReport report = history.restore(sessions[0].stamp.name(), kStart.addSecs(10), 30);
        QVERIFY(!report.kept.isNull());
        QCOMPARE(folderContents(working).value(set.firstKey()), sampleSet(6, 'a').first());
    }
    // Checked before the edits too, so that a failure after them can only come from the edits.
    checkGenerationsIntact(history);
    editEveryDataFile(working);
    checkGenerationsIntact(history);
    // This shows that the edits took place: every data file in the folder now counts as changed.
    // Were the files untouched, the intact generations would prove nothing.
    QCOMPARE(history.verifyFolder().changed.size(), dataInodes(working).size());
}

void TestHistoryIndependence::earlierKindMadeIndependent_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("editedBefore");
    QTest::newRow("read session") << false << false;
    QTest::newRow("read session, a file edited while shared") << false << true;
    QTest::newRow("restore") << true << false;
    QTest::newRow("restore, a file edited while shared") << true << true;
}

void TestHistoryIndependence::earlierKindMadeIndependent()
{
    QFETCH(bool, restore);
    QFETCH(bool, editedBefore);
    HistoryFolder folder;
    const QMap<QString, QByteArray> set = sampleSet(5, 'a');
    folder.putSet(set);
    // An older generation of its own bytes, to restore, and the newest,
    // sharing every file with the folder.
    const QString older = QStringLiteral("20261225T150000Z");
    // This generation is written as separate files, so it shares nothing with the folder and must
    // stay whole through every row.
    const QString olderPath = folder.filePath(QStringLiteral(".norvane/history/") + older);
    QVERIFY(QDir().mkpath(olderPath));
    const QMap<QString, QByteArray> olderSet = sampleSet(3, 'x');
    writeFiles(olderPath, olderSet);
    HashList olderSums;
    for (auto it = olderSet.cbegin(); it != olderSet.cend(); ++it)
        olderSums.insert(it.key(), QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex());
    writeFiles(olderPath, {{QStringLiteral("SHA256SUMS"), formatHashList(olderSums)}});
    makeEarlierGeneration(folder.path(), kEarlier);
    const QString earlierPath = folder.filePath(QStringLiteral(".norvane/history/") + kEarlier);
    const QString edited = set.lastKey();
    // The edit goes through the shared inode, so the earlier generation changes with the folder
    // and no longer fits its own list. Giving it files of its own afterwards keeps these changed
    // bytes; it cannot bring the old ones back.
    if (editedBefore)
        editInPlace(folder.filePath(edited));

    History history(folder.path());
    QStringList warnings;
    if (restore)
        warnings = history.restore(older, kStart, 30).warnings;
    else
        warnings = history.keepGeneration(kStart).warnings;

    QVERIFY2(!warnings.isEmpty() && warnings[0].contains(kEarlier) && warnings[0].contains(QStringLiteral("własne kopie")),
             qPrintable(warnings.join('\n')));
    // One warning tells that the generation got its own copies; a second comes only when a file in
    // it does not match its list, and it names the file.
    QCOMPARE(warnings.size(), editedBefore ? 2 : 1);
    if (editedBefore)
        QVERIFY2(warnings[1].contains(kEarlier) && warnings[1].contains(edited)
                     && warnings[1].contains(QStringLiteral("nie zgadza się")),
                 qPrintable(warnings[1]));
    // After a restore the folder holds the older set alone, three files of 'x' bytes. After a
    // plain keep it holds its five files as before, and the edited one is read from the earlier
    // generation because the edit reached both names.
    QMap<QString, QByteArray> expected = olderSet;
    if (!restore) {
        expected = set;
        expected[edited] = fileContent(earlierPath + QLatin1Char('/') + edited);
    }
    QCOMPARE(folder.dataFiles(), expected);
    QVERIFY((dataInodes(earlierPath) & dataInodes(folder.path())).isEmpty());

    editEveryDataFile(folder.path());
    const VerifyReport earlier = history.verifyGeneration(kEarlier);
    // Only the edit made while the files were shared may show. The edits just above touched every
    // file in the folder, so a file still shared would be listed here as well.
    QCOMPARE(earlier.changed, editedBefore ? QStringList{edited} : QStringList());
    QVERIFY(earlier.missing.isEmpty());
    QVERIFY(history.verifyGeneration(older).matches());
    // The new generation, links to the earlier one where the bytes agree,
    // makes those read-only too.
    int made = 0;
    for (const Generation& generation : history.generations()) {
        if (generation.stamp.name() == kEarlier || generation.stamp.name() == older)
            continue;
        ++made;
        QVERIFY(history.verifyGeneration(generation.stamp.name()).matches());
        for (const QString& name : generation.sums.keys())
            QCOMPARE(permissionsOf(generation.path + QLatin1Char('/') + name), 0444);
    }
    // Guards the loop above, which would pass without checking anything if no new generation had
    // been kept.
    QCOMPARE(made, 1);
}

void TestHistoryIndependence::noRoomToMakeIndependent()
{
    QTemporaryDir mountPoint;
    // The two files of 100 KiB take 200 of the 256 KiB, and their hard links need no further data
    // blocks. At most 56 KiB are left, too little for a copy of even one file, so the generation
    // cannot be given its own.
    norvane::test::ScratchFileSystem scratch(mountPoint.path(), "256k");
    if (!scratch.isMounted())
        QSKIP("no tmpfs can be mounted here");
    const QString working = mountPoint.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(working));
    QMap<QString, QByteArray> set;
    set.insert(QStringLiteral("10000000.01"), QByteArray(100 * 1024, 'x'));
    set.insert(QStringLiteral("10000001.01"), QByteArray(100 * 1024, 'y'));
    writeFiles(working, set);
    makeEarlierGeneration(working, kEarlier);

    SessionHistory session;
    // Both spies are connected before begin, so no line or signal sent from then on is missed.
    QSignalSpy lines(&session, &SessionHistory::warning);
    QSignalSpy ready(&session, &SessionHistory::ready);
    QString error;
    QVERIFY(session.begin(working, readRangedSetting(mountPoint.filePath(QStringLiteral("kestro.ini")), settingskeys::Keep),
                          kStart, &error));
    QVERIFY(ready.wait(30000));
    QStringList said;
    for (const QList<QVariant>& line : std::as_const(lines))
        said << line[0].toString();
    // The lines are searched as one text, because neither their number nor their order matters
    // here, only that the user is told and the generation is named.
    QVERIFY2(said.join('\n').contains(QStringLiteral("nadal dzielą pliki z folderem roboczym"))
                 && said.join('\n').contains(kEarlier),
             qPrintable(said.join('\n')));
    // The session goes on; nothing was changed, and no half generation stays.
    session.end({});
    QCOMPARE(folderContents(working).value(set.firstKey()), set.first());
    History history(working);
    // Only the earlier generation is left, still sharing its files and still matching its list,
    // since nothing in this test edits them.
    QCOMPARE(history.generations().size(), 1);
    QVERIFY(history.verifyGeneration(kEarlier).matches());
}

QTEST_GUILESS_MAIN(TestHistoryIndependence)
#include "tst_history_independence.moc"
