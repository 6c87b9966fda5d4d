// Verify: the working folder against its manifest and a generation against
// its own SHA256SUMS, in agreement with the real `sha256sum -c`; and the
// folder's lock, refused to a second holder with the first one's name.
#include "HistoryFolder.h"

#include "session/history/HistoryLock.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

#include <csignal>

using namespace norvane::history;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Flips the lowest bit of the byte at offset 7, so 0x61 becomes 0x60. The size stays the same and
// just the content differs. The file needs at least 8 bytes.
void changeOneByte(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(7))
        qFatal("cannot open %s", qPrintable(path));
    char byte = 0;
    file.getChar(&byte);
    // getChar() moved on to offset 8, so without this the next byte would be overwritten.
    file.seek(7);
    file.putChar(char(byte ^ 1));
}

} // namespace

// The tests share no state: each makes its own folder, and the _data slots feed their rows to the
// test of the same name.
class TestHistoryVerify : public QObject {
    Q_OBJECT
private slots:
    void folderAgainstManifest_data();
    void folderAgainstManifest();
    void generationAgainstItsList();
    void nothingToCompare();
    void secondHolderRefused_data();
    void secondHolderRefused();
};

void TestHistoryVerify::folderAgainstManifest_data()
{
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("added");
    // The keys come sorted and the rows pick them by index, so folderAgainstManifest() must put
    // this same set of four.
    const QStringList names = sampleSet(4, 'a').keys();
    QTest::newRow("all match") << QStringList() << QStringList() << QStringList();
    QTest::newRow("one changed byte") << QStringList{names[1]} << QStringList() << QStringList();
    QTest::newRow("one removed") << QStringList() << QStringList{names[2]} << QStringList();
    QTest::newRow("changed and removed") << QStringList{names[0]} << QStringList{names[3]} << QStringList();
    QTest::newRow("one new") << QStringList() << QStringList() << QStringList{"2000000B.0C"};
}

void TestHistoryVerify::folderAgainstManifest()
{
    QFETCH(QStringList, changed);
    QFETCH(QStringList, missing);
    QFETCH(QStringList, added);
    HistoryFolder folder;
    folder.putSet(sampleSet(4, 'a'));
    History history(folder.path());
    // Writes the manifest from the untouched set. The changes have to come after it, or it would
    // describe them as correct.
    history.finishSession({}, {}, 30);
    // An unfinished file is reported in a list of its own. It counts neither as added nor against
    // matches(), so the first row still matches with it there.
    folder.put(QStringLiteral("10000001.01.partial"), "half a file");
    for (const QString& name : changed)
        changeOneByte(folder.filePath(name));
    for (const QString& name : missing)
        QVERIFY(QFile::remove(folder.filePath(name)));
    for (const QString& name : added)
        folder.put(name, "new");

    const VerifyReport report = history.verifyFolder();
    QVERIFY(report.listFound);
    QCOMPARE(report.changed, changed);
    QCOMPARE(report.missing, missing);
    QCOMPARE(report.added, added);
    QCOMPARE(report.partial, QStringList{"10000001.01.partial"});
    QCOMPARE(report.matches(), changed.isEmpty() && missing.isEmpty() && added.isEmpty());

    // sha256sum -c sees the same changed and missing files (it has no word
    // for a new one).
    const CheckRun check = runSha256Check(folder.path(), QStringLiteral(".norvane/SHA256SUMS"));
    // The "one new" row is where the two differ: matches() is false there while sha256sum ends
    // with 0.
    QCOMPARE(check.status == 0, changed.isEmpty() && missing.isEmpty());
    for (const QString& name : sampleSet(4, 'a').keys()) {
        const bool bad = changed.contains(name) || missing.contains(name);
        QVERIFY2(check.out.contains(name + QStringLiteral(": OK")) == !bad, qPrintable(check.out));
        // For a missing file sha256sum prints "FAILED open or read", so this one text covers both
        // the changed and the removed.
        QVERIFY2(check.out.contains(name + QStringLiteral(": FAILED")) == bad, qPrintable(check.out));
    }
}

void TestHistoryVerify::generationAgainstItsList()
{
    HistoryFolder folder;
    const QMap<QString, QByteArray> set = sampleSet(3, 'a');
    folder.putSet(set);
    History history(folder.path());
    // With a hard link the generation and the folder would share one file, and the byte changed
    // below would change in both.
    history.setLinkCall(refuseLink);
    const QString stamp = history.keepGeneration(kStart).stamp.name();
    // Matching before the change shows that the difference found afterwards comes from that one
    // byte.
    QVERIFY(history.verifyGeneration(stamp).matches());
    const QString kept = history.generationPath(stamp);
    changeOneByte(kept + QLatin1Char('/') + set.firstKey());
    const VerifyReport report = history.verifyGeneration(stamp);
    QCOMPARE(report.changed, QStringList{set.firstKey()});
    QCOMPARE(runSha256Check(kept, QStringLiteral("SHA256SUMS")).status, 1);
    // The working folder's own file was a copy's source and stays as it was.
    QCOMPARE(folder.dataFiles(), set);
}

void TestHistoryVerify::nothingToCompare()
{
    HistoryFolder folder;
    folder.putSet(sampleSet(2, 'a'));
    History history(folder.path());
    // Without a manifest the answer is that no list was found, not that every file is new.
    QVERIFY(!history.verifyFolder().listFound);
    // First a well-formed stamp that no generation has, then a name that would lead out of the
    // history's folder: both get the same answer.
    QVERIFY(!history.verifyGeneration(QStringLiteral("20261225T162900Z")).listFound);
    QVERIFY(!history.verifyGeneration(QStringLiteral("../../x")).listFound);
    // Looking writes nothing.
    QVERIFY(!QFileInfo::exists(folder.filePath(".norvane")));
}

void TestHistoryVerify::secondHolderRefused_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("holder ends") << false;
    // SIGKILL cannot be caught, so the helper gets no chance to release anything. The lock has to
    // become free all the same.
    QTest::newRow("holder killed") << true;
}

void TestHistoryVerify::secondHolderRefused()
{
    QFETCH(bool, killed);
    HistoryFolder folder;
    auto holder = startHelper({"lock", folder.path()}, "locked");
    QVERIFY(holder);

    HistoryLock lock(folder.path());
    QString error;
    QVERIFY(!lock.acquire(&error));
    // The refusal names the holder by process number, program and host, and the folder concerned.
    QVERIFY2(error.contains(QStringLiteral("proces %1").arg(holder->processId())), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("history_helper")), qPrintable(error));
    QVERIFY2(error.contains(QSysInfo::machineHostName()), qPrintable(error));
    QVERIFY2(error.contains(folder.path()), qPrintable(error));
    // A refused lock object stays usable: the same one is tried again below and then succeeds.
    QVERIFY(!lock.held());

    if (killed)
        ::kill(pid_t(holder->processId()), SIGKILL);
    else
        holder->closeWriteChannel();
    // The holder must be gone before the next try, which would otherwise race with its exit.
    QVERIFY(holder->waitForFinished(10000));
    QVERIFY2(lock.acquire(&error), qPrintable(error));

    // Now this process holds it: another holder is refused with its name.
    HistoryLock second(folder.path());
    // The lock counts per object and not per process, so even its own process is refused while the
    // first one is in scope.
    QVERIFY(!second.acquire(&error));
    QVERIFY2(error.contains(QStringLiteral("proces %1").arg(QCoreApplication::applicationPid())), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestHistoryVerify)
#include "tst_history_verify.moc"
