// The history's file system on Windows: hard links on NTFS, a change time
// that a restored modification time does not hide, identities, read-only
// files removed without their other links losing the attribute, and the
// hidden .norvane folder.
#include "platform/FileSystem.h"
#include "platform/HistoryError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qt_windows.h>

#include <memory>

using namespace norvane::history;

namespace {

// Tries the file-system functions under the history one at a time in a fresh temporary folder:
// linking, reading an entry's state, removing, making folders, copying and asking for free space.
// Each test sets up real files, calls the function and compares a FileStat or a Win32 answer with
// what Windows should then show. Several go on to the refusal beside the success, such as a link
// or a copy onto a name already taken.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing entry gives INVALID_FILE_ATTRIBUTES, which has every bit set and would pass any test
// for a flag, so ask only about entries that are known to exist.
DWORD attributesOf(const QString& path)
{
    return GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}

} // namespace

class WindowsHistoryFileSystemTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void hardLinkSharesTheFile();
    void changeTimeMovesWhenModificationTimeIsPutBack();
    void readOnlyFileRemovedOtherLinkStaysReadOnly();
    void dotFolderIsHidden_data();
    void dotFolderIsHidden();
    void copyKeepsBytesAndTime();
    void freeBytesOfTheFolder();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void WindowsHistoryFileSystemTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void WindowsHistoryFileSystemTest::hardLinkSharesTheFile()
{
    QVERIFY(writeBytes(path("1237AB0C.01"), "bytes"));
    QString reason;
    QVERIFY2(systemLink(path("1237AB0C.01"), path("linked"), &reason), qPrintable(reason));

    FileStat first;
    FileStat second;
    QCOMPARE(entryKind(path("1237AB0C.01"), &first), EntryKind::File);
    QCOMPARE(entryKind(path("linked"), &second), EntryKind::File);
    // Read through the first name after the second was made: the count belongs to the file, so
    // either name tells it.
    QCOMPARE(first.links, quint64(2));
    QVERIFY(first.isSameFileAs(second));
    // Makes sure the comparison above did not rest on identities left at zero.
    QVERIFY(first.inode != 0);

    FileStat other;
    // The same bytes as the first file, so only identity can tell the two apart.
    QVERIFY(writeBytes(path("other"), "bytes"));
    entryKind(path("other"), &other);
    QVERIFY(!other.isSameFileAs(first));
    QCOMPARE(other.links, quint64(1));
    // A name already taken is refused and not replaced.
    QVERIFY(!systemLink(path("1237AB0C.01"), path("other"), &reason));
}

void WindowsHistoryFileSystemTest::changeTimeMovesWhenModificationTimeIsPutBack()
{
    const QString file = path("1237AB0C.01");
    QVERIFY(writeBytes(file, "first"));
    FileStat before;
    entryKind(file, &before);
    // Lets the system clock move on. It advances in steps of several milliseconds, and a write
    // within the same step could leave the change time equal.
    QThread::msleep(50);
    // The same size, and the modification time put back to the tick.
    const HANDLE handle = CreateFileW(QDir::toNativeSeparators(file).toStdWString().c_str(),
                                      GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    FILETIME written{};
    QVERIFY(GetFileTime(handle, nullptr, nullptr, &written));
    DWORD count = 0;
    // Five bytes over five, so the size gives nothing away.
    QVERIFY(WriteFile(handle, "FIRST", 5, &count, nullptr));
    // Comes after the write, which would otherwise move the modification time again.
    QVERIFY(SetFileTime(handle, nullptr, nullptr, &written));
    // The handle was opened with a share mode of 0, so the file is closed before it is looked at
    // again.
    CloseHandle(handle);

    FileStat after;
    entryKind(file, &after);
    QCOMPARE(after.size, before.size);
    QCOMPARE(after.mtimeNs, before.mtimeNs);
    // Size and modification time are equal by now; the change time alone shows that the content
    // was written.
    QVERIFY(after.ctimeNs != before.ctimeNs);
    QVERIFY(!after.unchangedSince(before));
}

void WindowsHistoryFileSystemTest::readOnlyFileRemovedOtherLinkStaysReadOnly()
{
    QVERIFY(writeBytes(path("kept"), "bytes"));
    // Set before the link is made: the attribute belongs to the file, so the new name has it at
    // once.
    setPermissions(path("kept"), 0444);
    QString reason;
    QVERIFY2(systemLink(path("kept"), path("removed"), &reason), qPrintable(reason));
    QVERIFY(attributesOf(path("removed")) & FILE_ATTRIBUTE_READONLY);

    // Windows does not delete a read-only file, so the attribute has to be cleared on the file
    // that "kept" names too, and then put back.
    removeEntry(path("removed"));
    // Removing what is not there counts as done; an exception here would fail the test.
    removeEntry(path("never there"));

    QCOMPARE(entryKind(path("removed")), EntryKind::Missing);
    FileStat kept;
    QCOMPARE(entryKind(path("kept"), &kept), EntryKind::File);
    QCOMPARE(kept.permissions, 0444);
    QCOMPARE(kept.links, quint64(1));
}

void WindowsHistoryFileSystemTest::dotFolderIsHidden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hidden");
    // The hidden name begins with a dot, the other does not; both folders are made by the same
    // call.
    QTest::newRow(".norvane") << ".norvane" << true;
    QTest::newRow("a generation") << "2027-01-05_03-00-00" << false;
}

void WindowsHistoryFileSystemTest::dotFolderIsHidden()
{
    QFETCH(QString, name);
    QFETCH(bool, hidden);
    // wine shows every dot name as hidden whatever its attribute: there this
    // proves only that the folder is made and found again.
    QVERIFY(ensureFolder(path(name)));
    // True means that the folder was made, false that it was already there.
    QVERIFY(!ensureFolder(path(name)));
    // The mask leaves a number, which bool() turns into true or false to compare with the column.
    QCOMPARE(bool(attributesOf(path(name)) & FILE_ATTRIBUTE_HIDDEN), hidden);
    QCOMPARE(entryKind(path(name)), EntryKind::Folder);
}

void WindowsHistoryFileSystemTest::copyKeepsBytesAndTime()
{
    const QByteArray bytes(200000, 'z');
    QVERIFY(writeBytes(path("from"), bytes));
    const QByteArray sha = copyFile(path("from"), path("to"), 0444);

    // The digest that copyFile() returns must equal one computed from the source file separately.
    QCOMPARE(sha, sha256File(path("from")));
    QCOMPARE(readSmallFile(path("to"), bytes.size()), bytes);
    // The limit includes its own value: 200000 bytes are read with a limit of 200000 and refused
    // with 199999.
    QVERIFY_THROWS_EXCEPTION(HistoryError, readSmallFile(path("to"), bytes.size() - 1));
    FileStat from;
    FileStat to;
    entryKind(path("from"), &from);
    entryKind(path("to"), &to);
    QCOMPARE(to.mtimeNs, from.mtimeNs);
    QCOMPARE(to.permissions, 0444);
    // Nothing may be where a copy goes.
    QVERIFY_THROWS_EXCEPTION(HistoryError, copyFile(path("from"), path("to")));
}

void WindowsHistoryFileSystemTest::freeBytesOfTheFolder()
{
    ULARGE_INTEGER available{};
    // Asks for the bytes available to this user, which a quota can make fewer than the disk's free
    // bytes.
    QVERIFY(GetDiskFreeSpaceExW(QDir::toNativeSeparators(m_dir->path() + "/").toStdWString().c_str(), &available,
                                nullptr, nullptr));
    const qint64 free = freeBytes(m_dir->path());
    QVERIFY(free > 0);
    // Other programs may write between the two calls, so the answers may differ by less than 64
    // MiB.
    QVERIFY(qAbs(free - qint64(available.QuadPart)) < 64 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(WindowsHistoryFileSystemTest)
#include "tst_windows_history_fs.moc"
