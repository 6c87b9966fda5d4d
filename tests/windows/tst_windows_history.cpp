// Generations of a working folder on Windows: an unchanged file linked from
// the generation before, a restore put in place, a generation of read-only
// files removed, and the lock that readers can still read.
#include "platform/FileSystem.h"
#include "platform/LockFile.h"
#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvane;
using namespace norvane::history;

namespace {

// Keeps generations of a temporary working folder through History and then looks at the files
// themselves with entryKind() and FileStat, whose identity, link count and permissions tell a hard
// link from a copy. The generation tests start from keepTwo(), which writes two files, keeps a
// generation, changes one file and keeps another. The lock test uses the same kind of folder but
// no History: two LockFile objects on one path play the two programs.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives an empty array for a file that cannot be opened, which differs from each text the tests
// expect.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixed times are handed in, so the stamps do not depend on the clock or on how fast the test
// runs.
const QDateTime First = QDateTime(QDate(2027, 1, 5), QTime(3, 0), Qt::UTC);
const QDateTime Second = First.addSecs(60);

} // namespace

class WindowsHistoryTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void unchangedFileLinkedFromTheGenerationBefore();
    void restorePutsTheGenerationBack();
    void generationOfReadOnlyFilesRemoved();
    void lockHeldByOneHandleReadByAnother();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Two generations: A unchanged between them, B changed.
    void keepTwo(History& history, GenerationStamp* first, GenerationStamp* second);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void WindowsHistoryTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void WindowsHistoryTest::keepTwo(History& history, GenerationStamp* first, GenerationStamp* second)
{
    // A is written once and not touched again, which is what lets the second generation link to
    // the first one's copy.
    QVERIFY(writeBytes(path("0000000A.01"), "unchanged"));
    QVERIFY(writeBytes(path("0000000B.01"), "first version"));
    *first = history.keepGeneration(First).stamp;
    // The tests build their paths from generationPath() with this name, so an empty one is caught
    // here.
    QVERIFY(!first->name().isEmpty());
    // B grows from 13 to 14 bytes, so its size tells the change as well as its modification time.
    QVERIFY(writeBytes(path("0000000B.01"), "second version"));
    *second = history.keepGeneration(Second).stamp;
    QVERIFY(!second->name().isEmpty());
}

void WindowsHistoryTest::unchangedFileLinkedFromTheGenerationBefore()
{
    History history(m_dir->path());
    GenerationStamp first;
    GenerationStamp second;
    keepTwo(history, &first, &second);

    FileStat older;
    FileStat newer;
    QCOMPARE(entryKind(history.generationPath(first.name()) + "/0000000A.01", &older), EntryKind::File);
    QCOMPARE(entryKind(history.generationPath(second.name()) + "/0000000A.01", &newer), EntryKind::File);
    // The same file under two names, not two files with equal bytes.
    QVERIFY(older.isSameFileAs(newer));
    // Kept files are read-only: a write through either name would change both generations.
    QCOMPARE(newer.permissions, 0444);
    FileStat changedOlder;
    FileStat changedNewer;
    entryKind(history.generationPath(first.name()) + "/0000000B.01", &changedOlder);
    entryKind(history.generationPath(second.name()) + "/0000000B.01", &changedNewer);
    // B must be a separate file in each generation, otherwise the first would have lost its old
    // text.
    QVERIFY(!changedOlder.isSameFileAs(changedNewer));
    QVERIFY(history.verifyGeneration(first.name()).matches());
    QVERIFY(history.verifyGeneration(second.name()).matches());
}

void WindowsHistoryTest::restorePutsTheGenerationBack()
{
    History history(m_dir->path());
    GenerationStamp first;
    GenerationStamp second;
    keepTwo(history, &first, &second);
    // Written after both generations were kept, so neither has it and a restore has to remove it.
    QVERIFY(writeBytes(path("0000000C.01"), "not in the generation"));

    const RestoreReport report = history.restore(first.name(), Second.addSecs(60), 0);

    // A is in neither list, since the folder's copy already equals the generation's.
    QCOMPARE(report.replaced, QStringList{"0000000B.01"});
    QCOMPARE(report.removed, QStringList{"0000000C.01"});
    QCOMPARE(readBytes(path("0000000B.01")), QByteArray("first version"));
    QCOMPARE(readBytes(path("0000000A.01")), QByteArray("unchanged"));
    QVERIFY(!QFileInfo::exists(path("0000000C.01")));
    // The restored file is the folder's own, to be written by the next session.
    FileStat restored;
    entryKind(path("0000000B.01"), &restored);
    // The generation's own copy has 0444, so a plain link to it would show that here.
    QCOMPARE(restored.permissions, 0644);
    QVERIFY(history.verifyFolder().matches());
}

void WindowsHistoryTest::generationOfReadOnlyFilesRemoved()
{
    History history(m_dir->path());
    GenerationStamp first;
    GenerationStamp second;
    keepTwo(history, &first, &second);

    // A's copy is shared with the second generation. Windows refuses to delete a read-only file,
    // and the attribute belongs to the file and not to one name, so clearing it for the removal
    // touches the other generation's link as well.
    history.removeGeneration(first.name());

    QCOMPARE(entryKind(history.generationPath(first.name())), EntryKind::Missing);
    FileStat linked;
    QCOMPARE(entryKind(history.generationPath(second.name()) + "/0000000A.01", &linked), EntryKind::File);
    // The attribute is set on the link that stays.
    QCOMPARE(linked.permissions, 0444);
    // The count falls from 2 to 1, which also shows that the working folder's A is not a third
    // name of this file.
    QCOMPARE(linked.links, quint64(1));
    QVERIFY(history.verifyGeneration(second.name()).matches());
}

// Windows locks are mandatory: the locked byte lies past the content, which
// another process reads to name the holder.
void WindowsHistoryTest::lockHeldByOneHandleReadByAnother()
{
    LockFile holder(path("lock"));
    QCOMPARE(holder.open(), LockFile::Opened::Created);
    QCOMPARE(holder.lock(false), LockFile::Locked::Held);
    QVERIFY(holder.write("pid 1234\n"));
    QVERIFY(holder.namesOpenFile());

    // A second handle in the same process is enough here: Windows locks belong to the handle, so
    // this one is refused as another program's would be.
    LockFile other(path("lock"));
    QCOMPARE(other.open(), LockFile::Opened::Existing);
    QCOMPARE(other.lock(false), LockFile::Locked::Busy);
    // Up to 64 bytes are asked for and the 9 that were written come back, although the lock is
    // still held.
    QCOMPARE(other.read(64), QByteArray("pid 1234\n"));
    QVERIFY(other.modified().isValid());

    holder.close();
    // Closing the holder gives up its lock, and the same object that was Busy before now gets it.
    QCOMPARE(other.lock(false), LockFile::Locked::Held);
}

QTEST_GUILESS_MAIN(WindowsHistoryTest)
#include "tst_windows_history.moc"
