// `norvane history`, `restore` and `verify` as a user runs them: the
// generations listed, a restore that needs --yes without a terminal and asks
// on one, refused while another process holds the folder, verify's exit
// statuses in agreement with `sha256sum -c`, and the working folder taken
// from kestro.ini when --dir is not given.
#include "CommandFixture.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/DevicePty.h"
#include "tests/support/FolderContents.h"

#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace norvane::history;

namespace {

const QDateTime kStart(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);

QMap<QString, QByteArray> dataFilesOf(const QString& folder)
{
    QMap<QString, QByteArray> files = folderContents(folder);
    for (auto it = files.begin(); it != files.end();)
        it = History::isDataFileName(it.key()) ? std::next(it) : files.erase(it);
    return files;
}

void writeSet(const QString& folder, const QMap<QString, QByteArray>& set)
{
    for (const QString& name : dataFilesOf(folder).keys())
        QFile::remove(folder + QLatin1Char('/') + name);
    for (auto it = set.cbegin(); it != set.cend(); ++it) {
        QFile file(folder + QLatin1Char('/') + it.key());
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

} // namespace

class TestCliHistory : public CommandFixture {
    Q_OBJECT
private slots:
    void init();
    void listed();
    void restoreNeedsYes();
    void restoreAsks_data();
    void restoreAsks();
    void restoreRefusedWhileHeld();
    void verify_data();
    void verify();
    void removeOne();
    void folderFromSettings();

private:
    // Two sessions' generations in the working folder: the first set, then
    // the second; the folder now holds the third.
    QStringList m_stamps;
    QList<QMap<QString, QByteArray>> m_sets;
};

void TestCliHistory::init()
{
    CommandFixture::init();
    m_sets = {sampleSet(4, 'a'), sampleSet(2, 'k'), sampleSet(1, 'r')};
    History history(working());
    m_stamps.clear();
    for (int i = 0; i < m_sets.size(); ++i) {
        const GenerationStamp kept = history.keepGeneration(kStart.addSecs(i)).stamp;
        writeSet(working(), m_sets[i]);
        history.finishSession(kept, {}, 30);
        if (!kept.isNull())
            m_stamps << kept.name();
    }
    QCOMPARE(m_stamps.size(), 2);
}

void TestCliHistory::listed()
{
    QCOMPARE(m_cli->run({"history", "--dir", working()}), 0);
    const QStringList lines = m_cli->out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("Folder roboczy: %1").arg(working()));
    QVERIFY2(lines[1].startsWith(m_stamps[0] + QStringLiteral("  ")), qPrintable(lines[1]));
    QVERIFY2(lines[1].contains(QStringLiteral("plików: 4")), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith(m_stamps[1] + QStringLiteral("  ")), qPrintable(lines[2]));
    QVERIFY2(lines[2].contains(QStringLiteral("plików: 2")), qPrintable(lines[2]));
    // Of the second set, one file has other bytes now and one is gone.
    QVERIFY2(lines[2].endsWith(QStringLiteral("różnych od obecnych: 2")), qPrintable(lines[2]));

    QTemporaryDir empty;
    QCOMPARE(m_cli->run({"history", "--dir", empty.path()}), 0);
    QVERIFY2(m_cli->out().contains(QStringLiteral("Brak poprzednich kopii.")), qPrintable(m_cli->out()));
}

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
    QVERIFY2(!kept.isEmpty(), qPrintable(m_cli->out()));
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 0);
    QCOMPARE(runSha256Check(working(), ".norvane/SHA256SUMS").status, 0);
    QCOMPARE(m_cli->run({"restore", kept, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
}

void TestCliHistory::restoreAsks_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("restored");
    QTest::newRow("t") << QByteArray("t\n") << true;
    QTest::newRow("tak") << QByteArray("tak\n") << true;
    QTest::newRow("n") << QByteArray("n\n") << false;
    QTest::newRow("only Enter") << QByteArray("\n") << false;
}

void TestCliHistory::restoreAsks()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, restored);
    norvane::test::DevicePty terminal(norvane::test::DevicePty::Slave::Held);
    QVERIFY(terminal.isValid());
    m_cli->process().setStandardInputFile(terminal.slavePath());
    m_cli->start({"restore", m_stamps[0], "--dir", working()});
    QTRY_VERIFY_WITH_TIMEOUT(m_cli->process().state() != QProcess::Running || m_cli->err().contains("[t/N]"), 20000);
    terminal.write(answer);
    QVERIFY(m_cli->waitForFinished(20000));
    QCOMPARE(m_cli->status(), 0);
    QVERIFY2(m_cli->err().contains(QStringLiteral("Przywrócić pliki z danymi z kopii z ")), qPrintable(m_cli->err()));
    QCOMPARE(dataFilesOf(working()), restored ? m_sets[0] : m_sets[2]);
}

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
    holder->closeWriteChannel();
    QVERIFY(holder->waitForFinished(10000));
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
    QTest::newRow("a generation") << "" << "first" << 0 << QStringList{"wszystkie pliki z danymi są zgodne."};
    QTest::newRow("a changed generation") << "generation" << "first" << 8 << QStringList{"zmieniony: 10000000.01"};
    QTest::newRow("no such generation") << "" << "20200101T000000Z" << 9 << QStringList();
}

void TestCliHistory::verify()
{
    QFETCH(QString, change);
    QFETCH(QString, stamp);
    QFETCH(int, status);
    QFETCH(QStringList, lines);
    const QString only = working() + QLatin1Char('/') + sampleSet(1, 'r').firstKey();
    const QString first = working() + "/.norvane/history/" + m_stamps[0];
    const auto flipByte = [](const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(3));
        QCOMPARE(file.write("?"), 1);
    };
    if (change == "byte")
        flipByte(only);
    else if (change == "remove")
        QVERIFY(QFile::remove(only));
    else if (change == "new")
        writeSet(working(), {{sampleSet(1, 'r').firstKey(), sampleSet(1, 'r').first()}, {"3000000C.01", "new"}});
    else if (change == "manifest")
        QVERIFY(QFile::remove(working() + "/.norvane/SHA256SUMS"));
    else if (change == "generation")
        flipByte(first + "/10000000.01");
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
        QCOMPARE(check.status == 0, status == 0);
    }
}

void TestCliHistory::removeOne()
{
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working()}), 2);
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working(), "--yes"}), 0);
    QVERIFY(!QFileInfo::exists(working() + "/.norvane/history/" + m_stamps[0]));
    QCOMPARE(m_cli->run({"history", "--remove", m_stamps[0], "--dir", working(), "--yes"}), 9);
    QCOMPARE(dataFilesOf(working()), m_sets[2]);
}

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

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
