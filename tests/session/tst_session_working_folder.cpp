// The checks before a session starts, as both front ends make them: whether
// the working folder can be used and what the refusal says, and whether it
// holds data files of an earlier read session. Real folders and files in a
// temporary folder.
#include "session/WorkingFolderCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace norvane;

namespace {

// Entries ending in "/" are folders, "name>target" a symbolic link, any
// other an ordinary file.
void createEntries(const QString& folder, const QStringList& entries)
{
    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(folder).mkpath(entry));
        } else if (entry.contains(QLatin1Char('>'))) {
            const QStringList parts = entry.split(QLatin1Char('>'));
            QVERIFY(QFile::link(QDir(folder).filePath(parts[1]), QDir(folder).filePath(parts[0])));
        } else {
            QFile file(QDir(folder).filePath(entry));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("old data"), qint64(8));
        }
    }
}

} // namespace

class TestSessionWorkingFolder : public QObject {
    Q_OBJECT
private slots:
    void init();
    void problem_data();
    void problem();
    void readOnlyFolder();
    void refusalNamesTheFolder_data();
    void refusalNamesTheFolder();
    void oldDataFiles_data();
    void oldDataFiles();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestSessionWorkingFolder::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestSessionWorkingFolder::problem_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("folder"); // "@" stands for the temporary folder
    QTest::addColumn<QString>("problem");
    for (bool readSession : {true, false}) {
        const char* session = readSession ? "read" : "write";
        QTest::addRow("%s, empty", session) << QStringList{} << "" << "nie został wybrany";
        QTest::addRow("%s, relative", session) << QStringList{"dane/"} << "dane" << "nie jest ścieżką bezwzględną";
        QTest::addRow("%s, drive of another system", session) << QStringList{} << "c:" << "nie jest ścieżką bezwzględną";
        QTest::addRow("%s, missing", session) << QStringList{} << "@/gone" << "nie istnieje";
        QTest::addRow("%s, a file", session) << QStringList{"plain"} << "@/plain" << "nie jest folderem";
        QTest::addRow("%s, a link to nothing", session) << QStringList{"dangling>gone"} << "@/dangling" << "nie istnieje";
        QTest::addRow("%s, a folder", session) << QStringList{"dane/"} << "@/dane" << "";
        QTest::addRow("%s, a link to a folder", session) << QStringList{"dane/", "link>dane"} << "@/link" << "";
    }
}

void TestSessionWorkingFolder::problem()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, folder);
    QFETCH(QString, problem);
    // A relative folder is refused even where it exists below the current folder.
    const QString current = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder->path()));
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
    createEntries(m_folder->path(), entries);
    folder.replace("@", m_folder->path());
    const bool readSession = QString::fromLatin1(QTest::currentDataTag()).startsWith("read");

    QCOMPARE(workingFolderProblem(folder, readSession), problem);
}

// A read session stores its files; a write session only reads them, so a
// read-only backup still restores.
void TestSessionWorkingFolder::readOnlyFolder()
{
    if (::geteuid() == 0)
        QSKIP("root may write to any folder");
    const QString folder = QDir(m_folder->path()).filePath("kopia");
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(workingFolderProblem(folder, true), QStringLiteral("nie pozwala na zapis"));
    QCOMPARE(workingFolderProblem(folder, false), QString());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSessionWorkingFolder::refusalNamesTheFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("no folder") << "" << "nie został wybrany"
                               << "Nie można rozpocząć sesji: folder roboczy nie został wybrany.";
    QTest::newRow("a folder") << "/srv/kasa" << "nie istnieje"
                              << "Nie można rozpocząć sesji: folder roboczy \"/srv/kasa\" nie istnieje.";
}

void TestSessionWorkingFolder::refusalNamesTheFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, problem);
    QFETCH(QString, refusal);
    QCOMPARE(sessionRefusedText(folder, problem), refusal);
}

void TestSessionWorkingFolder::oldDataFiles_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("present");
    QTest::newRow("one *.01 file") << QStringList{"1237AB0C.01"} << true;
    QTest::newRow("*.01 among *.02") << QStringList{"00000000.02", "0A0B0C0D.01"} << true;
    QTest::newRow("only *.02 files") << QStringList{"1237AB0C.02", "00000000.02"} << false;
    QTest::newRow("empty folder") << QStringList{} << false;
    QTest::newRow("hidden .x.01 file") << QStringList{".x.01"} << false;
    QTest::newRow("folder named *.01") << QStringList{"1237AB0C.01/"} << false;
    QTest::newRow("longer extension") << QStringList{"1237AB0C.011", "a.01.bak"} << false;
    // What an incomplete file left behind is no data file.
    QTest::newRow("part of an incomplete file") << QStringList{"1237AB0C.01.partial"} << false;
    QTest::newRow("*.01 in a folder below") << QStringList{"old/", "old/1237AB0C.01"} << false;
}

void TestSessionWorkingFolder::oldDataFiles()
{
    QFETCH(QStringList, entries);
    QFETCH(bool, present);
    createEntries(m_folder->path(), entries);
    QCOMPARE(oldDataFilesPresent(m_folder->path()), present);
    // The folder's text as the settings give it, with its separator.
    QCOMPARE(oldDataFilesPresent(m_folder->path() + QLatin1Char('/')), present);
}

QTEST_GUILESS_MAIN(TestSessionWorkingFolder)
#include "tst_session_working_folder.moc"
