// `norvane history`, `restore` and `verify` as a user runs them: the
// generations listed newest first with why each was made, a restore that
// needs --yes without a terminal and asks on one, files restored by name and
// names refused before anything changes, a damaged generation refused,
// refused at once while another process holds the folder, verify's exit
// statuses in agreement with `sha256sum -c`, a folder whose name is not
// UTF-8, the session log's lines, and the working folder taken from
// kestro.ini when --dir is not given.
#include "CommandFixture.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"

#include "session/HistoryText.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/stat.h>

using namespace norvane::history;

namespace {

// Runs the command line program against a throwaway working folder and checks its exit status, its
// messages and the bytes left on disk. Before each data row init() builds the same state through
// the History class itself: two kept generations and a third set in the folder. The tests then
// address generations through m_stamps and compare file contents with m_sets, so the two lists
// must stay in step. The statuses expected are 0 for done, 2 for a missing --yes, 4 for a folder
// that is held or cannot be used, 8 for damaged or differing files and 9 for something not found
// or not acceptable by name. The fixed start time here gives the generations made in init() the
// same stamps on each run.
const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

// Reads the folder with folderContents() and drops what History does not count as a data file, so
// comparisons with a sample set are not upset by other files, such as a lock or a leftover partial
// file.
QMap<QString, QByteArray> dataFilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files = folderContents(folder);
    // The loop header has no increment because erase() invalidates the iterator it is given and
    // returns the next one; a kept entry advances through std::next instead.
    for (auto it = files.begin(); it != files.end();)
        it = History::isDataFileName(it.key()) ? std::next(it) : files.erase(it);
    return files;
}

// Sums the content sizes in 64 bits, to tie the rounded size in the listing to an exact byte
// count.
qint64 bytesOf(const QMap<QString, QByteArray>& set)
{
    qint64 bytes = 0;
    for (const QByteArray& file : set)
        bytes += file.size();
    return bytes;
}

// Makes the folder's data files exactly the given set: the old ones go first, so a file absent
// from the new set does not linger. Files that are not data files stay, and with them the folder's
// history.
void writeSet(const QString& folder, const QMap<QString, QByteArray>& set)
{
    for (const QString& name : dataFilesOf(folder).keys())
        QFile::remove(folder + QLatin1Char('/') + name);
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        // A short write counts as a failure too. qFatal() ends the whole run, since later
        // comparisons against a half-written set would mean nothing.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

} // namespace

// Qt Test calls the private slots itself: a slot ending in _data fills the rows for the slot of
// the same name, and init() runs again before each row. A test may therefore damage, remove or
// restore files without affecting the next one.
class TestCliHistory : public CommandFixture {
    Q_OBJECT
private slots:
    void init();
    void listed();
    void listedWithWhy();
    void restoreNeedsYes();
    void restoreAsks_data();
    void restoreAsks();
    void restoreRefusedWhileHeld();
    void refusedWhileHeldBeforeTheQuestion_data();
    void refusedWhileHeldBeforeTheQuestion();
    void staleLockTakenOver_data();
    void staleLockTakenOver();
    void restoreByName_data();
    void restoreByName();
    void namesRefused_data();
    void namesRefused();
    void damagedRefused();
    void folderNameNotUtf8_data();
    void folderNameNotUtf8();
    void sessionLog();
    void verify_data();
    void verify();
    void removeOne();
    void folderFromSettings();

private:
    // Two sessions' generations in the working folder: the first set, then
    // the second; the folder now holds the third.
    QStringList m_stamps;
    // m_sets[0] and m_sets[1] are the contents of the generations m_stamps[0] and m_stamps[1].
    // m_sets[2] has no stamp, as it is what the folder holds when a test begins.
    QList<QMap<QString, QByteArray>> m_sets;
};

// Plays three sessions one second apart, each keeping what the folder holds before writing its own
// set.
void TestCliHistory::init()
{
    CommandFixture::init();
    m_sets = {sampleSet(4, 'a'), sampleSet(2, 'k'), sampleSet(1, 'r')};
    History history(working());
    m_stamps.clear();
    // Each pass keeps the set written by the pass before. Pass 0 finds no data files and gets a
    // null stamp, pass 1 keeps m_sets[0] and pass 2 keeps m_sets[1], so three passes leave two
    // stamps. Writing before keeping would shift each stamp to the wrong set.
    for (int i = 0; i < m_sets.size(); ++i) {
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(i)).stamp;
        writeSet(working(), m_sets[i]);
        history.finishSession(kept, {}, 30);
        if (!kept.isNull())
            m_stamps << kept.name();
    }
    // The tests index m_stamps[0] and m_stamps[1] without checking. A failure here makes Qt Test
    // skip the test function, so they never read past the end of the list.
    QCOMPARE(m_stamps.size(), 2);
}

// Expects one heading line and one line for each generation. The last figure in a line counts
// files that differ from the folder's present ones: the folder has a single file with other
// content, so all 2 and all 4 files count.
void TestCliHistory::listed()
{
    QCOMPARE(m_cli->run({"history", "--dir", working()}), 0);
    const QStringList lines = m_cli->out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Folder roboczy: %1").arg(working()));
    // Newest first, as the window lists them, in the window's units: the
    // first set is over a kilobyte, the second under one.
    QCOMPARE(lines[1], QStringLiteral("%1  %2  przed odczytem  plików: 2  rozmiar: 659 B  różnych od obecnych: 2")
                           .arg(m_stamps[1], norvane::generationTimeText(GenerationStamp::fromName(m_stamps[1]))));
    // Pins the exact size behind the rounded figure below: 1466 / 1024 is 1.43, shown as 1.4 kB,
    // while 659 bytes stay below 1024 and are shown as B.
    QCOMPARE(bytesOf(m_sets[0]), 1466);
    QCOMPARE(lines[2], QStringLiteral("%1  %2  przed odczytem  plików: 4  rozmiar: 1.4 kB  różnych od obecnych: 4")
                           .arg(m_stamps[0], norvane::generationTimeText(GenerationStamp::fromName(m_stamps[0]))));

    // A folder without any history is no error: the status is 0 and a message stands in for the
    // list.
    QTemporaryDir empty;
    QCOMPARE(m_cli->run({"history", "--dir", empty.path()}), 0);
    QVERIFY2(m_cli->out().contains(QStringLiteral("Brak poprzednich kopii.")), qPrintable(m_cli->out()));
}

// The generation a restore made says which one it put back, and is listed
// first.
void TestCliHistory::listedWithWhy()
{
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working(), "--yes"}), 0);
    QCOMPARE(m_cli->run({"history", "--dir", working()}), 0);
    const QStringList lines = m_cli->out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading, the generation made by the restore, and the two from init(). The new one holds
    // a single file, because the third set was in the folder when the restore began.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[1].contains(QStringLiteral("  przed przywróceniem kopii %1  plików: 1").arg(m_stamps[0])),
             qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(m_stamps[1]), qPrintable(lines[2]));
}

// Runs without a terminal on standard input, so there is nobody to ask: without --yes the command
// must end with 2 and leave the folder alone. A well-formed stamp that no generation has gives 9
// even with --yes.
void TestCliHistory::restoreNeedsYes()
{
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working()}), 2);
    QVERIFY2(m_cli->err().contains(QStringLiteral("--yes")), qPrintable(m_cli->err()));
    QCOMPARE(dataFilesOf(working()), m_sets[2]);

    QCOMPARE(m_cli->run({"restore", "20200101T000000Z", "--dir", working(), "--yes"}), 9);
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), m_sets[0]);
    // The restore kept the third set: restoring it undoes the restore.
    const QString kept = m_cli->out().section(QStringLiteral("jako kopię "), 1).section(QLatin1Char('.'), 0, 0);
    // The stamp is cut from the message: the text after "jako kopię " up to the next full stop. If
    // the wording is not there, section() returns an empty string, and this check fails here
    // instead of passing an empty stamp to the next command.
    QVERIFY2(!kept.isEmpty(), qPrintable(m_cli->out()));
    // The restore must also leave a manifest that matches the files it put back; both the
    // program's own check and sha256sum read it.
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    QCOMPARE(runSha256Check(working(), ".norvane/SHA256SUMS").status, 0);
    QCOMPARE(m_cli->run({"restore", kept, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
}

void TestCliHistory::restoreAsks_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("restored");
    // Polish and English answers both count, in either case. The whole line has to match, so
    // "yesno" is a refusal, and a bare Enter falls to the default, the capital N in [t/N].
    QTest::newRow("t") << QByteArray("t\n") << true;
    QTest::newRow("tak") << QByteArray("tak\n") << true;
    QTest::newRow("Tak") << QByteArray("Tak\n") << true;
    QTest::newRow("y") << QByteArray("y\n") << true;
    QTest::newRow("yes") << QByteArray("yes\n") << true;
    QTest::newRow("YES") << QByteArray("YES\n") << true;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("nie") << QByteArray("nie\n") << false;
    QTest::newRow("no") << QByteArray("no\n") << false;
    QTest::newRow("yes, a word more") << QByteArray("yesno\n") << false;
    QTest::newRow("only Enter") << QByteArray("\n") << false;
}

void TestCliHistory::restoreAsks()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, restored);
    // A pseudo-terminal on standard input makes the command ask instead of demanding --yes.
    norvane::test::DevicePty terminal(norvane::test::DevicePty::Slave::Held);
    QVERIFY(terminal.isValid());
    m_cli->process().setStandardInputFile(terminal.slavePath());
    m_cli->start({"restore", m_stamps[0], "--dir", working()});
    // Waits for the question before the answer is written. The wait also ends if the process stops
    // early, so such a failure shows in the checks below at once and not after 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_cli->process().state() != QProcess::Running || m_cli->err().contains("[t/N]"), 20000);
    terminal.write(answer);
    QVERIFY(m_cli->waitForFinished(20000));
    // Declining is a normal end, so the status is 0 for both kinds of answer; only the folder's
    // contents tell them apart.
    QCOMPARE(m_cli->status(), 0);
    QVERIFY2(m_cli->err().contains(QStringLiteral("Przywrócić pliki z danymi z kopii z ")), qPrintable(m_cli->err()));
    QCOMPARE(dataFilesOf(working()), restored ? m_sets[0] : m_sets[2]);
}

// A second process takes the lock, and both commands that change the history must then end with 4,
// name the holder with its process number, and leave the folder and the generation as they were.
// --yes does not override the lock.
void TestCliHistory::restoreRefusedWhileHeld()
{
    auto holder = startHelper({"lock", working()}, "locked");
    QVERIFY(holder);
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working(), "--yes"}), 4);
    QVERIFY2(m_cli->err().contains(QStringLiteral("history_helper (proces %1").arg(holder->processId())),
             qPrintable(m_cli->err()));
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working(), "--yes"}), 4);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + m_stamps[0]), m_sets[0]);
    // Closing the helper's input tells it to finish; waiting for that keeps the process from
    // outliving the test.
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

void TestCliHistory::refusedWhileHeldBeforeTheQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("restore") << "restore";
    QTest::newRow("restore NAME") << "restore NAME";
    QTest::newRow("history --remove") << "history --remove";
}

// On a terminal, a folder another holds is refused at once: the question
// never comes.
void TestCliHistory::refusedWhileHeldBeforeTheQuestion()
{
    QFETCH(QString, command);
    auto holder = startHelper({"lock", working()}, "locked");
    QVERIFY(holder);
    norvane::test::DevicePty terminal(norvane::test::DevicePty::Slave::Held);
    QVERIFY(terminal.isValid());
    m_cli->process().setStandardInputFile(terminal.slavePath());
    // No --yes is passed here. With it the question would not come in any case, and the test would
    // prove nothing about the order of the lock check and the question.
    QStringList arguments = command == "history --remove" ? QStringList{"history", "--remove", m_stamps[0]}
                                                          : QStringList{"restore", m_stamps[0]};
    if (command == "restore NAME")
        arguments << "10000002.01";
    m_cli->start(arguments + QStringList{"--dir", working()});
    const bool ended = m_cli->waitForFinished(10000);
    // A command that did stop to ask would wait for ever on the terminal, so it is killed before
    // the check below, which leaves the function when it fails.
    if (!ended)
        m_cli->process().kill();
    QVERIFY2(ended, m_cli->transcript());
    QCOMPARE(m_cli->status(), 4);
    QVERIFY2(!m_cli->err().contains("[t/N]"), m_cli->transcript());
    QVERIFY2(m_cli->err().contains(QStringLiteral("history_helper (proces %1").arg(holder->processId())), m_cli->transcript());
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + m_stamps[0]), m_sets[0]);
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
}

void TestCliHistory::staleLockTakenOver_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("restore") << "restore";
    QTest::newRow("history --remove") << "history --remove";
}

// A lock left garbled a day and more ago (the folder on a stick moved after a
// crash) is taken over, and the command says so.
void TestCliHistory::staleLockTakenOver()
{
    QFETCH(QString, command);
    const QString lockPath = HistoryLock::lockPath(working());
    {
        QFile lock(lockPath);
        // flush() has to come before the time is set: data still in the buffer would be written on
        // closing and bring the modification time back to now.
        QVERIFY(lock.open(QIODevice::WriteOnly) && lock.write("\x01 garbled\n") > 0 && lock.flush());
        // 25 hours is one hour past a day, which leaves a margin over the age at which an
        // unreadable lock may be taken over.
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-25 * 3600), QFileDevice::FileModificationTime));
    }
    const QStringList arguments = command == "restore" ? QStringList{"restore", m_stamps[0]}
                                                       : QStringList{"history", "--remove", m_stamps[0]};
    QCOMPARE(m_cli->run(arguments + QStringList{"--dir", working(), "--yes"}), 0);
    QVERIFY2(m_cli->err().contains(QStringLiteral("Przejęto nieczytelną blokadę")), m_cli->transcript());
    QVERIFY2(m_cli->err().contains(lockPath), m_cli->transcript());
    if (command == "restore")
        QCOMPARE(dataFilesOf(working()), m_sets[0]);
    else
        QVERIFY(!QFileInfo::exists(working() + "/.norvane/history/" + m_stamps[0]));
}

void TestCliHistory::restoreByName_data()
{
    QTest::addColumn<QStringList>("names");
    // The folder holds the third set: one file of the first set's names.
    QTest::newRow("one missing") << QStringList{"10000002.01"};
    QTest::newRow("one changed") << QStringList{"10000000.01"};
    // A name given twice must act as if given once: this row expects 10000000.01 and 10000003.01
    // from the first set and no failure at the repeat.
    QTest::newRow("changed and missing, one named twice")
        << QStringList{"10000003.01", "10000000.01", "10000003.01"};
}

// The named files come back byte for byte, nothing else changes, and the set
// before is kept: restoring that one undoes it.
void TestCliHistory::restoreByName()
{
    QFETCH(QStringList, names);
    QCOMPARE(m_cli->run(QStringList{"restore", m_stamps[0]} + names + QStringList{"--dir", working(), "--yes"}), 0);
    // Starts from what the folder holds and lays the named files over it. With 10000002.01 the
    // folder should end with two files: 10000000.01 from the third set and 10000002.01 from the
    // first.
    QMap<QString, QByteArray> expected = m_sets[2];
    for (const QString& name : names)
        expected.insert(name, m_sets[0].value(name));
    QCOMPARE(dataFilesOf(working()), expected);
    const QString kept = m_cli->out().section(QStringLiteral("jako kopię "), 1).section(QLatin1Char('.'), 0, 0);
    QVERIFY2(!kept.isEmpty(), m_cli->transcript());
    // The kept generation is the folder's full set from before, not just the files that were
    // named. That is why restoring it also takes away files that the restore by name had added.
    QCOMPARE(dataFilesOf(working() + "/.norvane/history/" + kept), m_sets[2]);
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    QCOMPARE(m_cli->run({"restore", kept, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
}

void TestCliHistory::namesRefused_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("said");
    const QString notHeld = QStringLiteral("nie zawiera pliku");
    const QString noName = QStringLiteral("nie jest nazwą pliku z danymi");
    // The rows separate two reasons: a proper data file name that the generation lacks, and text
    // that is no such name at all. A path belongs to the second group even when it ends in a name
    // the generation holds.
    QTest::newRow("not in the generation") << QStringList{"2000000A.01"} << QStringList{"2000000A.01", notHeld};
    QTest::newRow("no data file name") << QStringList{"SHA256SUMS"} << QStringList{"„SHA256SUMS”", noName};
    QTest::newRow("a path") << QStringList{"../10000000.01"} << QStringList{noName};
    // The held name comes first, so a command that restored as it went through the list would
    // already have changed the folder.
    QTest::newRow("one held, one not") << QStringList{"10000002.01", "10000009.01"}
                                       << QStringList{"10000009.01", notHeld};
}

// Every bad name is said and nothing changes: no file, no new generation.
void TestCliHistory::namesRefused()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, said);
    // Taken before the command runs, as is the list of generations, because a restore that fails
    // late could leave the files alone and still have kept a new generation.
    const QMap<QString, QByteArray> before = folderContents(working());
    const QDir history(working() + "/.norvane/history");
    const QStringList generations = history.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(m_cli->run(QStringList{"restore", m_stamps[0]} + names + QStringList{"--dir", working(), "--yes"}), 9);
    for (const QString& part : said)
        QVERIFY2(m_cli->err().contains(part), m_cli->transcript());
    QCOMPARE(folderContents(working()), before);
    QCOMPARE(history.entryList(QDir::Dirs | QDir::NoDotAndDotDot), generations);
}

// A generation whose files no longer match its SHA256SUMS is refused whole
// with its damaged files named; its intact files still come back by name.
void TestCliHistory::damagedRefused()
{
    const QString first = working() + "/.norvane/history/" + m_stamps[0];
    overwriteByte(first + "/10000001.01", 3, '?');
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working(), "--yes"}), 8);
    QVERIFY2(m_cli->err().contains("uszkodzony: 10000001.01"), m_cli->transcript());
    QVERIFY2(!m_cli->err().contains("uszkodzony: 10000002.01"), m_cli->transcript());
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
    // Naming the damaged file does not get round the check. Only the files asked for are judged,
    // so 10000002.01 from the same generation is restored below with status 0.
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "10000001.01", "--dir", working(), "--yes"}), 8);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);

    QCOMPARE(m_cli->run({"restore", m_stamps[0], "10000002.01", "--dir", working(), "--yes"}), 0);
    QMap<QString, QByteArray> expected = m_sets[2];
    expected.insert("10000002.01", m_sets[0].value("10000002.01"));
    QCOMPARE(dataFilesOf(working()), expected);
}

void TestCliHistory::folderNameNotUtf8_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("history") << QStringList{"history"};
    QTest::newRow("history --remove") << QStringList{"history", "--remove", "20261225T162900Z", "--yes"};
    QTest::newRow("restore") << QStringList{"restore", "20261225T162900Z", "--yes"};
    QTest::newRow("verify") << QStringList{"verify"};
}

// A folder named in bytes that are not UTF-8 is refused for that reason, as
// a read session refuses it, not as a folder that is not there.
void TestCliHistory::folderNameNotUtf8()
{
    QFETCH(QStringList, arguments);
    // The literal is split because a hex escape takes as many hex digits as follow: in one piece,
    // the letter d would be read as part of \xf3. The byte \xb3 cannot begin a UTF-8 character,
    // which makes the name invalid.
    const QByteArray folder = QFile::encodeName(working()) + "/kasa-\xb3\xf3" "d\xbc";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QString format = printfFormat(folder);
    QProcessEnvironment environment = m_cli->process().processEnvironment();
    environment.insert("DIR_FORMAT", format);
    m_cli->process().setProcessEnvironment(environment);
    // A QString cannot reliably carry such bytes as an argument, so the shell's printf produces
    // them from the format in DIR_FORMAT. The executable becomes $0 and the arguments $@. With
    // exec the program replaces the shell, so the status read below is its own.
    m_cli->process().start("/bin/sh", QStringList{"-c", "exec \"$0\" \"$@\" --dir \"$(printf \"$DIR_FORMAT\")\"",
                                                  m_cli->executable()}
                                          + arguments);
    QVERIFY(m_cli->waitForFinished(10000));
    // The status is 4 for all the commands, also for those given a stamp that this new, empty
    // folder cannot have; the folder's name is judged before the stamp is looked up.
    QCOMPARE(m_cli->status(), 4);
    QVERIFY2(m_cli->err().contains("ma nazwę, która nie jest poprawnym tekstem UTF-8; program nie może użyć takiego folderu"),
             m_cli->transcript());
}

void TestCliHistory::verify_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("lines");
    const QString only = sampleSet(1, 'r').firstKey();
    QTest::newRow("all match") << "" << "" << 0 << QStringList{"Folder roboczy: wszystkie pliki z danymi są zgodne."};
    QTest::newRow("one changed byte") << "byte" << "" << 8 << QStringList{"zmieniony: " + only};
    QTest::newRow("one removed file") << "remove" << "" << 8 << QStringList{"brak: " + only};
    QTest::newRow("one new file") << "new" << "" << 8 << QStringList{"nowy: 3000000C.01"};
    QTest::newRow("no manifest") << "manifest" << "" << 9 << QStringList();
    // "first" stands for m_stamps[0] and is replaced in verify(), because a _data slot runs before
    // init() has filled the list for its rows.
    QTest::newRow("a generation") << "" << "first" << 0 << QStringList{"wszystkie pliki z danymi są zgodne."};
    QTest::newRow("a changed generation") << "generation" << "first" << 8 << QStringList{"zmieniony: 10000000.01"};
    QTest::newRow("no such generation") << "" << "20200101T000000Z" << 9 << QStringList();
}

// Makes one change, runs verify on the folder or on a generation, and then asks sha256sum about
// the same files.
void TestCliHistory::verify()
{
    QFETCH(QString, change);
    QFETCH(QString, stamp);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    const QString only = working() + QLatin1Char('/') + sampleSet(1, 'r').firstKey();
    const QString first = working() + "/.norvane/history/" + m_stamps[0];
    if (change == "byte")
        overwriteByte(only, 3, '?');
    else if (change == "remove")
        QVERIFY(QFile::remove(only));
    else if (change == "new")
        writeSet(working(), {{sampleSet(1, 'r').firstKey(), sampleSet(1, 'r').first()}, {"3000000C.01", "new"}});
    else if (change == "manifest")
        QVERIFY(QFile::remove(working() + "/.norvane/SHA256SUMS"));
    else if (change == "generation")
        overwriteByte(first + "/10000000.01", 3, '?');
    // Each row gets an unfinished file. It must be reported first when the folder is verified,
    // even if the manifest is gone, and not when a generation is verified. It does not change the
    // status: the "all match" row still expects 0.
    QFile partial(working() + "/3000000C.01.partial");
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();

    QStringList arguments{"verify", "--dir", working()};
    if (!stamp.isEmpty())
        arguments << (stamp == "first" ? m_stamps[0] : stamp);
    QCOMPARE(m_cli->run(arguments), status);
    const QString out = m_cli->out();
    QVERIFY2(out.startsWith(QStringLiteral("niekompletny: 3000000C.01.partial\n")) == stamp.isEmpty(), qPrintable(out));
    for (const QString& line : lines)
        QVERIFY2(out.contains(line), qPrintable(out));
    if (status == 9)
        QVERIFY2(!m_cli->err().isEmpty(), qPrintable(out));

    // sha256sum -c agrees, where a new file is no difference to it.
    if (status != 9 && change != "new") {
        const CheckRun check = stamp.isEmpty() ? runSha256Check(working(), ".norvane/SHA256SUMS")
                                               : runSha256Check(first, "SHA256SUMS");
        // Only zero against non-zero is compared, since the two programs use different numbers for
        // a difference.
        QCOMPARE(check.status == 0, status == 0);
    }
}

// Removal needs --yes just as a restore does without a terminal. A second removal of the same
// stamp gives 9, and the folder's own files are untouched throughout.
void TestCliHistory::removeOne()
{
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working()}), 2);
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working(), "--yes"}), 0);
    QVERIFY(!QFileInfo::exists(working() + "/.norvane/history/" + m_stamps[0]));
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working(), "--yes"}), 9);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
}

// What the commands did, in the session log's own form.
void TestCliHistory::sessionLog()
{
    // Events written before this point are left out, so the list below holds only what these
    // commands logged, in the order they ran.
    const qsizetype mark = m_cli->sessionLog().size();
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    overwriteByte(working() + "/.norvane/history/" + m_stamps[1] + "/10000001.01", 3, '?');
    QCOMPARE(m_cli->run({"verify", "--dir", working(), m_stamps[1]}), 8);
    QCOMPARE(m_cli->run({"restore", m_stamps[0], "--dir", working(), "--yes"}), 0);
    const QString kept = m_cli->out().section(QStringLiteral("jako kopię "), 1).section(QLatin1Char('.'), 0, 0);
    QVERIFY2(!kept.isEmpty(), m_cli->transcript());
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[1], "--dir", working(), "--yes"}), 0);
    // replaced=4 counts files that were missing too: the folder had only 10000000.01, with other
    // content, and the other three were new to it. removed=0 because the first set has a file of
    // that name, so none was left over.
    QCOMPARE(eventsAfter(m_cli->sessionLog(), mark),
             (QStringList{"verify target=folder result=match changed=0 missing=0 added=0",
                          QStringLiteral("verify target=%1 result=differences changed=1 missing=0 added=0").arg(m_stamps[1]),
                          QStringLiteral("restore stamp=%1 replaced=4 removed=0 unchanged=0 kept=%2").arg(m_stamps[0], kept),
                          QStringLiteral("generation-removed stamp=%1 by=user").arg(m_stamps[1])}));
}

// Without --dir the folder comes from DefaultDir, written here with a trailing slash. The restore
// adds a third generation and Keep=1 then trims the list, but the generation just restored must
// survive although it is older than the one kept.
void TestCliHistory::folderFromSettings()
{
    m_cli->writeSettings(QStringLiteral("[Settings]\nDefaultDir=%1/\n[History]\nKeep=1\n").arg(working()));
    QCOMPARE(m_cli->run({"verify"}), 0);
    QCOMPARE(m_cli->run({"restore", m_stamps[1], "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), m_sets[1]);
    // Keep=1: only the restored generation and the one the restore kept are left.
    QCOMPARE(QDir(working() + "/.norvane/history").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    QVERIFY(QFileInfo::exists(working() + "/.norvane/history/" + m_stamps[1]));
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
