// Keeping a read session's generation: read-only files of its own, never the
// folder's (each with a SHA256SUMS that sha256sum -c accepts), the stamps of one second, the generation removed again after a
// session that changed nothing, pruning beyond Keep, and the folders that
// must not be used (links, files where folders belong, a read-only or full
// file system), all without a write outside the working folder.
#include "HistoryFolder.h"

#include "platform/HistoryError.h"
#include "session/history/GenerationJob.h"
#include "tests/faults/FaultConditions.h"
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <limits>

#include <sys/stat.h>

using namespace norvane::history;

namespace {

// Exercises History on real folders and checks the outcome on the disk as well as through
// History's own listing, so that a wrong listing cannot hide a wrong file. A test builds a folder
// of its own, keeps a generation, and then compares bytes, inodes, permissions or what sha256sum
// says. Where the folder must refuse links, run full or be FAT, the link call is replaced or a
// small file system is mounted, and the test is skipped if that mount cannot be had. Tests share
// no folder; the fixed start time below makes the expected stamp names constants, except in
// syncOrder, whose helper process uses the clock.
const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Uses lstat, so a symbolic link gives its own inode and not its target's. A path that cannot be
// read gives 0, which differs from a real inode; an inequality check therefore needs the file's
// existence proved elsewhere.
quint64 inodeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Keeps the order in which History lists the generations, so comparing the result checks the
// order, oldest first, as well as the names.
QStringList stampNames(const QList<Generation>& list)
{
    QStringList names;
    for (const Generation& generation : list)
        names << generation.stamp.name();
    return names;
}

} // namespace

// QTest runs the private slots in the order declared here, and a slot named with _data fills the
// rows for the slot of the same name without it. A data slot without a matching test slot would
// not be run.
class TestHistoryGenerations : public QObject {
    Q_OBJECT
private slots:
    void keepsTheSet_data();
    void keepsTheSet();
    void nothingToKeep();
    void stampsOfOneSecond_data();
    void stampsOfOneSecond();
    void sessionEnd_data();
    void sessionEnd();
    void prune_data();
    void prune();
    void unusableFolders_data();
    void unusableFolders();
    void readOnlyAndFull_data();
    void readOnlyAndFull();
    void syncOrder();
    void jobOffTheThread();
    void copiesOnFat();
};

void TestHistoryGenerations::keepsTheSet_data()
{
    QTest::addColumn<bool>("links");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links: copies") << false;
}

// Both rows share the expectations below: with links working or refused, the kept files must have
// the same contents, inodes of their own and the same permissions.
void TestHistoryGenerations::keepsTheSet()
{
    QFETCH(bool, links);
    HistoryFolder folder;
    QVERIFY(folder.isValid());
    const QMap<QString, QByteArray> set = sampleSet(5, 'a');
    folder.putSet(set);
    folder.put(QStringLiteral("1000000A.01.partial"), "half a file");
    folder.put(QStringLiteral("notes.txt"), "the operator's own");

    History history(folder.path());
    // Has to come before keepGeneration, which is where the files are carried over; refuseLink
    // then leaves copying as the way to get them into the generation.
    if (!links)
        history.setLinkCall(refuseLink);
    const GenerationStamp stamp = history.keepGeneration(kStart).stamp;
    QCOMPARE(stamp.name(), QStringLiteral("20261225T162900Z"));
    const QString kept = folder.filePath(QStringLiteral(".norvane/history/20261225T162900Z"));
    QMap<QString, QByteArray> expected = set;
    // The list's text is taken from the kept folder itself, so this comparison shows that the
    // folder holds these names and no others; what the list says is proved by sha256sum further
    // down. The .partial and notes.txt are absent from the expected map, so keeping either would
    // fail here.
    expected.insert(QStringLiteral("SHA256SUMS"), fileContent(kept + QStringLiteral("/SHA256SUMS")));
    expected.insert(QStringLiteral("GENERATION"), QByteArray("reason=przed odczytem\nsequence=1\n"));
    QCOMPARE(folderContents(kept), expected);
    // Never the folder's own file, and never one that can be written.
    for (const QString& name : set.keys()) {
        QVERIFY(inodeOf(kept + QLatin1Char('/') + name) != inodeOf(folder.filePath(name)));
        // Compares the whole permission value: read for owner, group and others, and no write bit
        // even for the owner.
        QCOMPARE(permissionsOf(kept + QLatin1Char('/') + name), 0444);
    }

    const CheckRun check = runSha256Check(kept, QStringLiteral("SHA256SUMS"));
    QVERIFY2(check.status == 0, qPrintable(check.out));
    // sha256sum writes one OK line for a file that matches, so five data files must give five. A
    // list that also named GENERATION would give six.
    QCOMPARE(check.out.count(QStringLiteral(": OK")), set.size());

    // A replaced data file gets a new file through the rename; the kept one
    // keeps the old bytes.
    folder.put(set.firstKey(), "new bytes");
    QCOMPARE(fileContent(kept + QLatin1Char('/') + set.firstKey()), set.first());

    const QList<Generation> list = history.generations();
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0].complete);
    // Counts the five data files; SHA256SUMS and GENERATION lie in the same folder but are in
    // neither this number nor the byte total below.
    QCOMPARE(list[0].fileCount, set.size());
    qint64 total = 0;
    for (const QByteArray& bytes : set)
        total += bytes.size();
    QCOMPARE(list[0].totalBytes, total);
}

// With a .partial as the folder's sole file there is no data to keep. The answer is a null stamp
// and not an exception, and no empty generation may show up in the list.
void TestHistoryGenerations::nothingToKeep()
{
    HistoryFolder folder;
    folder.put(QStringLiteral("1000000A.01.partial"), "half a file");
    History history(folder.path());
    QVERIFY(history.keepGeneration(kStart).stamp.isNull());
    QVERIFY(history.generations().isEmpty());
}

void TestHistoryGenerations::stampsOfOneSecond_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("two") << 2 << "20261225T162900Z-2";
    QTest::newRow("eleven, -10 after -9") << 11 << "20261225T162900Z-11";
}

// Several generations kept within one second must get distinct names and be listed in the order
// they were made.
void TestHistoryGenerations::stampsOfOneSecond()
{
    QFETCH(int, count);
    QFETCH(QString, last);
    HistoryFolder folder;
    folder.putSet(sampleSet(1, 'a'));
    History history(folder.path());
    // Steps of 50 ms stay within the second: the eleventh call, i = 10, is at 500 ms. The stamp's
    // time part is thus the same throughout, and the suffix has to tell the generations apart.
    for (int i = 0; i < count; ++i)
        history.keepGeneration(kStart.addMSecs(i * 50 % 1000));
    const QStringList names = stampNames(history.generations());
    QCOMPARE(names.size(), count);
    QCOMPARE(names.first(), QStringLiteral("20261225T162900Z"));
    QCOMPARE(names.last(), last);
    // The second generation has the suffix -2, so index i goes with i + 1. In the row of eleven
    // this also proves that suffixes are ordered as numbers, since as text -10 would come before
    // -2.
    for (int i = 1; i < names.size(); ++i)
        QCOMPARE(names[i], QStringLiteral("20261225T162900Z-%1").arg(i + 1));
}

// An empty name in received stands for a session that wrote nothing. The kept column says whether
// the generation must outlive the session, which it does where the folder's set of files then
// differs from the one kept.
void TestHistoryGenerations::sessionEnd_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hashedOnTheWay");
    QTest::addColumn<bool>("kept");
    const QString first = sampleSet(3, 'a').firstKey();
    const QByteArray same = sampleSet(3, 'a').first();
    QTest::newRow("nothing received") << QString() << QByteArray() << false << false;
    QTest::newRow("the same bytes again") << first << same << true << false;
    // The file is written again but its hash is not handed over, so finishSession has to find out
    // by itself that the bytes are the same.
    QTest::newRow("the same bytes, read from the disk") << first << same << false << false;
    QTest::newRow("other bytes") << first << QByteArray("other") << true << true;
    QTest::newRow("one byte more") << first << same + 'x' << false << true;
    // The bytes equal those of a file already there, but the name is new. That counts as a change,
    // so comparing contents without names would not do.
    QTest::newRow("a new file") << QStringLiteral("2000000B.0C") << same << true << true;
}

void TestHistoryGenerations::sessionEnd()
{
    QFETCH(QString, received);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hashedOnTheWay);
    QFETCH(bool, kept);
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    History history(folder.path());
    const GenerationStamp stamp = history.keepGeneration(kStart).stamp;
    QHash<QString, ReceivedFile> hashes;
    if (!received.isEmpty()) {
        folder.put(received, bytes);
        if (hashedOnTheWay)
            hashes.insert(received, ReceivedFile{QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), bytes.size()});
    }

    // Keep is 30 and there is one generation, so pruning cannot be what removes it; a removal here
    // comes from the session having changed nothing.
    const SessionEnd end = history.finishSession(stamp, hashes, 30);
    QCOMPARE(end.generationRemoved, !kept);
    QCOMPARE(history.generations().size(), kept ? 1 : 0);
    QCOMPARE(end.statusLine.isEmpty(), !kept);
    if (kept)
        QVERIFY2(end.statusLine.contains(QStringLiteral(".norvane/history/20261225T162900Z")), qPrintable(end.statusLine));
    // The list under .norvane names the files relative to the working folder, so the check runs
    // there. It must describe the folder as it is after the session, whether or not the generation
    // was removed: three files, or four in the row with a new one.
    const CheckRun check = runSha256Check(folder.path(), QStringLiteral(".norvane/SHA256SUMS"));
    QVERIFY2(check.status == 0, qPrintable(check.out));
    QCOMPARE(check.out.count(QStringLiteral(": OK")), folder.dataFiles().size());
}

void TestHistoryGenerations::prune_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("spared");
    QTest::addColumn<QStringList>("left");
    const QStringList all{"20261225T162900Z", "20261225T162901Z", "20261225T162902Z", "20261225T162903Z"};
    QTest::newRow("keep 2") << 2 << QStringList() << all.mid(2);
    QTest::newRow("keep 4") << 4 << QStringList() << all;
    QTest::newRow("keep 0 removes none") << 0 << QStringList() << all;
    // A spared generation takes up one of the places. With Keep at 2, the oldest fills one and the
    // newest the other, and the two between them are removed.
    QTest::newRow("keep 2, the oldest spared") << 2 << QStringList{all[0]} << QStringList{all[0], all[3]};
}

void TestHistoryGenerations::prune()
{
    QFETCH(int, keep);
    QFETCH(QStringList, spared);
    QFETCH(QStringList, left);
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    History history(folder.path());
    // A second apart, so the four stamps have no suffix and match the names in the rows.
    for (int i = 0; i < 4; ++i)
        history.keepGeneration(kStart.addSecs(i));
    history.prune(keep, spared);
    QCOMPARE(stampNames(history.generations()), left);
    QCOMPARE(folder.dataFiles(), sampleSet(2, 'a'));
}

void TestHistoryGenerations::unusableFolders_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("asLink");
    QTest::newRow(".norvane a link") << ".norvane" << true;
    QTest::newRow(".norvane a file") << ".norvane" << false;
    QTest::newRow(".norvane/history a link") << ".norvane/history" << true;
    QTest::newRow(".norvane/history a file") << ".norvane/history" << false;
    QTest::newRow(".norvane/hashcache a link") << ".norvane/hashcache" << true;
    QTest::newRow(".norvane/SHA256SUMS a link") << ".norvane/SHA256SUMS" << true;
}

void TestHistoryGenerations::unusableFolders()
{
    QFETCH(QString, entry);
    QFETCH(bool, asLink);
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    // Makes the parents of the entry but not the entry itself: for .norvane/history a real
    // .norvane folder, for .norvane nothing beyond the working folder.
    QVERIFY(QDir(folder.path()).mkpath(QFileInfo(folder.filePath(entry)).path()));
    // The link leads to an existing, empty and writable folder, so following it would succeed and
    // leave something there for the check on outside to find.
    if (asLink)
        QVERIFY(QFile::link(outside.path(), folder.filePath(entry)));
    else
        folder.put(entry, "not a folder");

    History history(folder.path());
    try {
        history.keepGeneration(kStart);
        QFAIL("a generation was made");
    } catch (const HistoryError& error) {
        // The message has to name the entry that is in the way, so that the user can tell which
        // one to look at.
        QVERIFY2(error.text().contains(entry), qPrintable(error.text()));
    }
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(folder.dataFiles(), sampleSet(2, 'a'));
}

void TestHistoryGenerations::readOnlyAndFull_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only file system") << true << "tylko do odczytu";
    QTest::newRow("copies that do not fit") << false << "Za mało miejsca";
}

void TestHistoryGenerations::readOnlyAndFull()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    QTemporaryDir mountPoint;
    // The two files of 100 KiB take 200 of the 256 KiB. At most 56 KiB remain, too little for a
    // copy of even one of them.
    norvane::test::ScratchFileSystem scratch(mountPoint.path(), "256k");
    if (!scratch.isMounted())
        QSKIP("no tmpfs can be mounted here");
    const QString working = mountPoint.filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(working + QStringLiteral("/.norvane/history")));
    QMap<QString, QByteArray> set;
    set.insert(QStringLiteral("10000000.01"), QByteArray(100 * 1024, 'x'));
    set.insert(QStringLiteral("10000001.01"), QByteArray(100 * 1024, 'y'));
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        QFile file(working + QLatin1Char('/') + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
    // Must follow the writing of the files, which would fail on a read-only file system.
    if (readOnly)
        QVERIFY(scratch.setReadOnly(true));

    History history(working);
    // Hard links would need no room for the data, so the row about space depends on the refusal.
    history.setLinkCall(refuseLink);
    try {
        history.keepGeneration(kStart);
        QFAIL("a generation was made");
    } catch (const HistoryError& error) {
        QVERIFY2(error.text().contains(reason), qPrintable(error.text()));
    }
    QCOMPARE(folderContents(working), set);
    QCOMPARE(QDir(working + QStringLiteral("/.norvane/history")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    if (readOnly)
        QVERIFY(scratch.setReadOnly(false));
}

// The new generation's entry, and those of .norvane and its history folder
// made on the way, are on the disk before the session may replace a file;
// the generation's own folder after its SHA256SUMS.
void TestHistoryGenerations::syncOrder()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(3, 'a'));
    // The logged fsync paths are read from /proc/self/fd and have their symbolic links resolved.
    // The expected paths must be resolved too, or they would not match where the temporary folder
    // is reached through a link.
    const QString working = QFileInfo(folder.path()).canonicalFilePath();
    const QString log = folder.filePath(QStringLiteral("sync.log"));
    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the helper's environment alone, so the calls this test process makes are not logged.
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SYNC_LOG_LIBRARY));
    environment.insert(QStringLiteral("NORVANE_SYNC_LOG"), log);
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(HISTORY_HELPER), {QStringLiteral("keep"), folder.path()});
    QVERIFY(helper.waitForFinished(30000));
    const QByteArray said = helper.readAllStandardOutput().trimmed();
    QVERIFY2(helper.exitCode() == 0 && said.startsWith("kept "), said.constData());
    const QString stamp = QString::fromUtf8(said.mid(5));
    const QStringList lines = QString::fromUtf8(fileContent(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    const QString meta = working + QStringLiteral("/.norvane");
    const QString history = meta + QStringLiteral("/history");
    const QString generation = history + QLatin1Char('/') + stamp;
    const auto at = [&](const QString& line) {
        const qsizetype index = lines.indexOf(line);
        // A missing line gives the largest index and not -1, because -1 would pass the "less than
        // lines.size()" checks below.
        return index < 0 ? std::numeric_limits<qsizetype>::max() : index;
    };
    const qsizetype made = at(QStringLiteral("mkdir ") + generation);
    QVERIFY2(made < lines.size(), qPrintable(lines.join('\n')));
    // Searches from the mkdir onwards, so an earlier fsync of the same folder does not count. If
    // there is none after it, indexOf gives -1, which is not greater than made.
    for (const QString& parent : {history, meta, working})
        QVERIFY2(lines.indexOf(QStringLiteral("fsync ") + parent, made) > made, qPrintable(parent + '\n' + lines.join('\n')));
    // The log has the target of a rename, so this is the moment the finished list gets its name;
    // the generation's folder has to be synced after it.
    const qsizetype listed = at(QStringLiteral("rename ") + generation + QStringLiteral("/SHA256SUMS"));
    QVERIFY2(listed < lines.size() && lines.indexOf(QStringLiteral("fsync ") + generation, listed) > listed,
             qPrintable(lines.join('\n')));
}

void TestHistoryGenerations::jobOffTheThread()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(300, 'a'));
    History history(folder.path());
    // The first link, the only one tried, waits for the window's event loop to turn: a job run
    // on the window's thread would wait in vain.
    QSemaphore gate;
    // Written in the link call on the job's thread and read by the test's thread, hence atomic.
    std::atomic<bool> waitedInVain{false};
    history.setLinkCall([&](const QString&, const QString&, QString* reason) {
        if (!gate.tryAcquire(1, 5000))
            waitedInVain = true;
        *reason = QStringLiteral("Operation not permitted");
        return false;
    });
    GenerationJob job(history, kStart);
    // Both spies are connected before start(), so that no early signal is missed.
    QSignalSpy progress(&job, &GenerationJob::progress);
    QSignalSpy finished(&job, &GenerationJob::finished);
    // A timer of 0 ms fires when the event loop next turns, which happens inside finished.wait().
    // Were start() to do the work itself, the semaphore would stay closed for its five seconds and
    // waitedInVain would be set.
    QTimer::singleShot(0, [&] { gate.release(); });
    job.start();
    QVERIFY(finished.wait(30000));
    QVERIFY(!waitedInVain);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].value<KeptGeneration>().stamp.name(), QStringLiteral("20261225T162900Z"));
    QCOMPARE(finished[0][1].toString(), QString());
    QVERIFY(!progress.isEmpty());
    // The last report must have reached the full number of files, 300 of 300.
    QCOMPARE(progress.last()[0].toInt(), 300);
    QCOMPARE(progress.last()[1].toInt(), 300);
    QVERIFY(history.verifyGeneration(QStringLiteral("20261225T162900Z")).matches());
}

namespace {

// A FAT image mounted through a loop device while it lives; isMounted() is
// false where the tools, the privilege or the kernel's vfat are missing.
class FatMount {
public:
    // A step that fails leaves m_mounted false and the later ones untried, so the caller can skip
    // the test and the destructor unmounts nothing.
    explicit FatMount(const QTemporaryDir& scratch)
        : m_point(scratch.filePath("fat"))
    {
        const QString image = scratch.filePath("fat.img");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024) || !QDir().mkdir(m_point))
            return;
        // Closed before mkfs.vfat writes to the image by its path.
        file.close();
        m_mounted = run("mkfs.vfat", {image}) && run("mount", {"-o", "loop", image, m_point});
    }
    // Has to run before the scratch folder is removed, since the mount point lies in it.
    // copiesOnFat declares scratch first, so the mount is destroyed first.
    ~FatMount()
    {
        if (m_mounted)
            run("umount", {m_point});
    }
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_point; }

private:
    // False for a program that cannot be started, takes over 20 seconds, crashes or exits with a
    // status other than 0, so a missing tool looks the same as a missing privilege.
    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString m_point;
    bool m_mounted = false;
};

} // namespace

// No link call is replaced here: the refusal comes from the file system itself, and the kept files
// must still verify by History and by sha256sum.
void TestHistoryGenerations::copiesOnFat()
{
    QTemporaryDir scratch;
    const FatMount fat(scratch);
    if (!fat.isMounted())
        QSKIP("no FAT file system can be mounted here");
    const QString working = fat.path() + QStringLiteral("/work");
    QVERIFY(QDir().mkdir(working));
    const QMap<QString, QByteArray> set = sampleSet(4, 'a');
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        QFile file(working + QLatin1Char('/') + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
    History history(working);
    const GenerationStamp stamp = history.keepGeneration(kStart).stamp;
    QVERIFY(history.verifyGeneration(stamp.name()).matches());
    QCOMPARE(runSha256Check(history.generationPath(stamp.name()), QStringLiteral("SHA256SUMS")).status, 0);
    QCOMPARE(folderContents(working), set);
}

// Runs with a QCoreApplication, which provides the event loop that jobOffTheThread needs without
// requiring a display.
QTEST_GUILESS_MAIN(TestHistoryGenerations)
#include "tst_history_generations.moc"
