// Kept sets that nothing in the working folder can change: read sessions of
// the real program against the device simulator on its USB line model, whole
// and one-file restores, then every data file of the folder edited in place
// (as `dd conv=notrunc`, hex editors and price editors write), after which
// every generation still matches its own SHA256SUMS, byte for byte. On a file
// system with hard links and on one without them (the program preloaded with
// link() and FICLONE refused); a folder whose generations an earlier version
// made as links to its files is made independent by the next session.
#include "GenerationsFixture.h"

#include "tests/history/HistoryFolder.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/FileGenerator.h"

#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using norvane::history::History;
using namespace norvane::device;

namespace {

// Three sets one after the other: the second gives one file other bytes and
// keeps one, the third adds one.
const QList<DeviceFile> Pool = generateFiles(5, 47);
const QMap<QString, QByteArray> FirstSet = storedFiles(
    {named(Pool[0], "20000001.01"), named(Pool[1], "20000002.02"), named(Pool[2], "20000003.01")});
const QMap<QString, QByteArray> SecondSet = storedFiles({named(Pool[3], "20000001.01"), named(Pool[1], "20000002.02")});
const QMap<QString, QByteArray> ThirdSet = storedFiles({named(Pool[4], "20000004.01")});

// Writes into every data file of the folder where it lies, as a tool that
// edits in place does: no new file, no truncation, the same size.
void editEveryFileInPlace(const QString& folder)
{
    for (const QString& name : dataFilesOf(folder).keys())
        editInPlace(folder + QLatin1Char('/') + name, QFileInfo(folder + QLatin1Char('/') + name).size() / 2);
}

} // namespace

class TestCliIndependentGenerations : public GenerationsFixture {
    Q_OBJECT
private slots:
    void editsInPlaceSpareEveryGeneration_data();
    void editsInPlaceSpareEveryGeneration();
    void earlierLinkedGenerationsMadeIndependent_data();
    void earlierLinkedGenerationsMadeIndependent();

private:
    // The program runs on a file system without hard links or clones.
    void withoutHardLinks();
    // Every generation matches its own SHA256SUMS, for coreutils and for verify.
    void everyGenerationWhole();
};

void TestCliIndependentGenerations::withoutHardLinks()
{
    QProcessEnvironment environment = m_cli->process().processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(NO_HARD_LINKS_LIB));
    m_cli->process().setProcessEnvironment(environment);
}

void TestCliIndependentGenerations::everyGenerationWhole()
{
    for (const QString& stamp : generations()) {
        const CheckRun check = runSha256Check(generationPath(stamp), "SHA256SUMS");
        QVERIFY2(check.status == 0, qPrintable(stamp + ":\n" + check.out));
        QVERIFY2(m_cli->run({"verify", "--dir", working(), stamp}) == 0, m_cli->transcript());
    }
}

void TestCliIndependentGenerations::editsInPlaceSpareEveryGeneration_data()
{
    QTest::addColumn<bool>("hardLinks");
    QTest::newRow("hard links") << true;
    QTest::newRow("no hard links, no clones") << false;
}

void TestCliIndependentGenerations::editsInPlaceSpareEveryGeneration()
{
    QFETCH(bool, hardLinks);
    if (!hardLinks)
        withoutHardLinks();
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);
    QCOMPARE(readSession(SecondSet), 0);
    QCOMPARE(readSession(ThirdSet), 0);
    QCOMPARE(generations().size(), 2);
    const QString beforeSecond = generations()[0];
    const QString beforeThird = generations()[1];
    QMap<QString, QByteArray> all = FirstSet;
    all.insert(SecondSet);
    all.insert(ThirdSet);

    // The first set back whole, then one file of the second set by name.
    QCOMPARE(m_cli->run({"restore", beforeSecond, "--dir", working(), "--yes"}), 0);
    QCOMPARE(dataFilesOf(working()), FirstSet);
    QCOMPARE(m_cli->run({"restore", beforeThird, "20000001.01", "--dir", working(), "--yes"}), 0);
    QMap<QString, QByteArray> restored = FirstSet;
    restored.insert("20000001.01", SecondSet.value("20000001.01"));
    QCOMPARE(dataFilesOf(working()), restored);
    QCOMPARE(generations().size(), 4);

    // A generation's files refuse a tool that would write into them.
    for (const QString& stamp : generations()) {
        for (const QString& name : dataFilesOf(generationPath(stamp)).keys()) {
            struct stat status {};
            QCOMPARE(::lstat(QFile::encodeName(generationPath(stamp) + "/" + name).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, 0444u);
        }
    }

    editEveryFileInPlace(working());
    everyGenerationWhole();
    QVERIFY(dataFilesOf(generationPath(beforeSecond)) == FirstSet);
    QCOMPARE(m_cli->run({"verify", "--dir", working()}), 8);

    // The next session keeps the edited bytes as they are, not as the last
    // manifest knew them.
    const QMap<QString, QByteArray> edited = dataFilesOf(working());
    QCOMPARE(readSession(ThirdSet), 0);
    const QString afterEdit = generations().constLast();
    QVERIFY(dataFilesOf(generationPath(afterEdit)) == edited);
    editEveryFileInPlace(working());
    everyGenerationWhole();
}

void TestCliIndependentGenerations::earlierLinkedGenerationsMadeIndependent_data()
{
    editsInPlaceSpareEveryGeneration_data();
}

void TestCliIndependentGenerations::earlierLinkedGenerationsMadeIndependent()
{
    QFETCH(bool, hardLinks);
    m_cli->writeSettings(settingsText(side("line"), working()));
    QCOMPARE(readSession(FirstSet, {}), 0);

    // A generation as an earlier version made it: links to the folder's own
    // files, and its SHA256SUMS, nothing else.
    const QString earlier = generationPath("20261201T080000Z");
    QVERIFY(QDir().mkpath(earlier));
    for (const QString& name : FirstSet.keys()) {
        QCOMPARE(::link(QFile::encodeName(working() + "/" + name).constData(),
                        QFile::encodeName(earlier + "/" + name).constData()),
                 0);
    }
    QVERIFY(QFile::copy(working() + "/.norvane/SHA256SUMS", earlier + "/SHA256SUMS"));

    if (!hardLinks)
        withoutHardLinks();
    QCOMPARE(readSession(SecondSet), 0);
    QCOMPARE(generations().size(), 2);
    editEveryFileInPlace(working());
    everyGenerationWhole();
    QVERIFY(dataFilesOf(earlier) == FirstSet);
}

QTEST_GUILESS_MAIN(TestCliIndependentGenerations)
#include "tst_cli_independent_generations.moc"
