// The staging file and the data file on Windows: held, denied to other
// writers, checked to be the file under its name, put over the data file in
// one step, waiting for a scanner that has the data file open.
#include "engine/DataStore.h"
#include "platform/FolderDataStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <qt_windows.h>

#include <memory>

using namespace norvane;

namespace {

// Drives a FolderDataStore over a temporary folder that init() makes anew for each test, and reads
// the folder's files back with plain Qt calls. Receiving goes beginFile(), then storeSlot() for
// every 512 bytes through store(), then completeFile(), which gives the staged bytes the data
// file's name; sending goes openForSending(), readSlot(), closeSending(). The tests interfere
// between those steps with a second writer, a swapped file, a Holder or a deletion.
const std::string Name = "1237AB0C.01";

// Repeats 91 byte values from the seed on. 91 does not divide 512 (512 % 91 is 57), so
// neighbouring slots begin with different bytes and a slot stored or sent out of place shows in
// the comparison.
QByteArray content(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(seed + i % 91);
    return bytes;
}

// A file that cannot be opened reads as empty, so the tests compare with contents that are not
// empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held. The file is closed again on return, so no handle of the test's own
// is left to get in the store's way.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// Cuts the bytes into slots as a transfer does, the last one short: 1300 bytes go as 512, 512 and
// 276. No slot is stored for empty bytes.
void store(FolderDataStore& store, const QByteArray& bytes)
{
    for (int slot = 0; slot * 512 < bytes.size(); ++slot)
        store.storeSlot(slot, reinterpret_cast<const std::uint8_t*>(bytes.constData()) + slot * 512,
                        std::size_t(qMin(512, int(bytes.size()) - slot * 512)));
}

// Another program (a scanner) that has a file open for a while, sharing
// reading and writing but not deleting: no rename can replace the file then.
class Holder {
public:
    // The file is opened in the caller's thread, so it is already held when the constructor
    // returns; the thread only waits and lets go.
    Holder(const QString& path, int milliseconds)
        : m_handle(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr))
        , m_thread(QThread::create([this, milliseconds] {
            QThread::msleep(milliseconds);
            CloseHandle(m_handle);
        }))
    {
        m_thread->start();
    }
    // Waits until the thread has closed the handle, because the thread uses this object's
    // m_handle. Leaving the scope can therefore take as long as the rest of the hold.
    ~Holder() { m_thread->wait(); }
    // Tells that the open succeeded; m_handle keeps its value after the thread has closed it.
    bool isHolding() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    // Declared before m_thread so that it is initialised first: the thread's function closes this
    // handle.
    HANDLE m_handle;
    std::unique_ptr<QThread> m_thread;
};

} // namespace

class WindowsDataStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void completeFileReplacesTheDataFile();
    void heldStagingFileTakesReadersButNoWriter();
    void swappedStagingFileNeverTakesTheDataFileName();
    void renameWaitsForAHolderOfTheDataFile_data();
    void renameWaitsForAHolderOfTheDataFile();
    void sentFileIsHeldFromHeaderToLastChunk();
    void pathsOverMaxPath();

private:
    QString path(const std::string& name) const { return m_dir->filePath(QString::fromStdString(name)); }
    // The staging file lies beside the data file, under its name with PartialSuffix added.
    QString partial() const { return path(Name) + PartialSuffix; }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void WindowsDataStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void WindowsDataStoreTest::completeFileReplacesTheDataFile()
{
    // The old file is longer than the new one, so a tail of it left behind would show.
    const QByteArray old = content(2000, 'a');
    const QByteArray fresh = content(1300, 'k');
    QVERIFY(writeBytes(path(Name), old));
    FolderDataStore data(QDir::toNativeSeparators(m_dir->path()).toStdString());

    data.beginFile(Name);
    store(data, fresh);
    // Until completeFile() the data file's name still gives the old copy, though every slot has
    // been stored.
    QCOMPARE(readBytes(path(Name)), old);
    QCOMPARE(data.stagedSize(Name), std::int64_t(fresh.size()));
    data.completeFile();

    QCOMPARE(readBytes(path(Name)), fresh);
    QVERIFY(!QFileInfo::exists(partial()));
    QCOMPARE(data.stagedSize(Name), std::int64_t(0));
}

void WindowsDataStoreTest::heldStagingFileTakesReadersButNoWriter()
{
    FolderDataStore data(QDir::toNativeSeparators(m_dir->path()).toStdString());
    data.beginFile(Name);
    store(data, content(600, 'x'));

    QFile writer(partial());
    // Append keeps the staged bytes from being cut off should the open succeed. It has to fail
    // because of the handle the store holds.
    QVERIFY(!writer.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(readBytes(partial()), content(600, 'x'));
    data.completeFile();
    QCOMPARE(readBytes(path(Name)), content(600, 'x'));
}

// What is put under the staging name while a file is received never takes
// the data file's place, and the data file stays as it was.
void WindowsDataStoreTest::swappedStagingFileNeverTakesTheDataFileName()
{
    const QByteArray old = content(900, 'a');
    QVERIFY(writeBytes(path(Name), old));
    FolderDataStore data(QDir::toNativeSeparators(m_dir->path()).toStdString());
    data.beginFile(Name);
    store(data, content(600, 'x'));

    // The move can succeed only because the store's handle shares deletion. That handle stays with
    // the file, which is now called "aside", while the staging name is free for another.
    QVERIFY(MoveFileExW(wide(partial()).c_str(), wide(path("aside")).c_str(), 0));
    QVERIFY(writeBytes(partial(), "planted"));

    try {
        data.completeFile();
        QFAIL("completed a swapped staging file");
    } catch (const DataFileError& error) {
        // The message is checked too, so that a DataFileError for some other reason does not pass.
        QVERIFY2(QString::fromUtf8(error.what()).contains("replaced while being received"), error.what());
    }
    QCOMPARE(readBytes(path(Name)), old);
    QCOMPARE(readBytes(partial()), QByteArray("planted"));
}

void WindowsDataStoreTest::renameWaitsForAHolderOfTheDataFile_data()
{
    QTest::addColumn<int>("heldFor");
    QTest::addColumn<bool>("completes");
    // The retries last about a second: 300 ms falls well within them and 3 s well beyond.
    QTest::newRow("let go after 300 ms") << 300 << true;
    QTest::newRow("held for 3 s") << 3000 << false;
}

void WindowsDataStoreTest::renameWaitsForAHolderOfTheDataFile()
{
    QFETCH(int, heldFor);
    QFETCH(bool, completes);
    const QByteArray old = content(900, 'a');
    const QByteArray fresh = content(700, 'k');
    QVERIFY(writeBytes(path(Name), old));
    FolderDataStore data(QDir::toNativeSeparators(m_dir->path()).toStdString());
    data.beginFile(Name);
    store(data, fresh);

    QElapsedTimer waited;
    waited.start();
    bool completed = false;
    {
        // Opened once the new file is fully staged, so it stands in the way of completeFile()
        // alone. The exception is caught inside this block, and the destructor then waits for the
        // release before the files are compared.
        const Holder scanner(path(Name), heldFor);
        QVERIFY(scanner.isHolding());
        try {
            data.completeFile();
            completed = true;
        } catch (const DataFileError&) {
        }
    }

    QCOMPARE(completed, completes);
    if (completes) {
        QVERIFY(waited.elapsed() >= heldFor - 50);
        QCOMPARE(readBytes(path(Name)), fresh);
    } else {
        // About a second of retries, then the old copy stays and so does the new one.
        QVERIFY(waited.elapsed() >= 900);
        QCOMPARE(readBytes(path(Name)), old);
        QCOMPARE(readBytes(partial()), fresh);
    }
}

// Removed by name while it is sent, the file goes on coming whole from the
// handle; nothing else may write it meanwhile.
void WindowsDataStoreTest::sentFileIsHeldFromHeaderToLastChunk()
{
    const QByteArray bytes = content(1300, 'm');
    QVERIFY(writeBytes(path(Name), bytes));
    FolderDataStore data(QDir::toNativeSeparators(m_dir->path()).toStdString());
    QCOMPARE(data.openForSending(Name), std::int64_t(bytes.size()));

    QFile writer(path(Name));
    // The sending handle denies writing, but the deletion below succeeds, so it must share
    // deletion.
    QVERIFY(!writer.open(QIODevice::ReadWrite));
    QVERIFY(DeleteFileW(wide(path(Name)).c_str()));
    QByteArray sent;
    std::uint8_t slot[512];
    // 1300 bytes come as 512, 512 and 276; readSlot() returns the count, and just that many bytes
    // are appended.
    for (int i = 0; i < 3; ++i)
        sent.append(reinterpret_cast<const char*>(slot), qsizetype(data.readSlot(i, slot, sizeof slot)));
    QCOMPARE(sent, bytes);
    data.closeSending();
    // With the handle closed the deleted file is really gone, and a missing file is reported as
    // -1.
    QCOMPARE(data.openForSending(Name), std::int64_t(-1));
}

void WindowsDataStoreTest::pathsOverMaxPath()
{
    QString folder = m_dir->path();
    // Goes well past the 260 characters of MAX_PATH. The length so far is part of each folder's
    // name, which keeps any single name short.
    while (folder.size() < 300)
        folder += QStringLiteral("/folder-with-a-long-name-%1").arg(folder.size());
    QVERIFY(QDir().mkpath(folder));
    FolderDataStore data(QDir::toNativeSeparators(folder).toStdString());
    const QByteArray bytes = content(1100, 'q');

    data.beginFile(Name);
    store(data, bytes);
    data.completeFile();

    QCOMPARE(data.openForSending(Name), std::int64_t(bytes.size()));
    std::uint8_t slot[512];
    // 1100 bytes leave 1100 - 1024 = 76 for slot 2, though the buffer offers 512.
    QCOMPARE(data.readSlot(2, slot, sizeof slot), std::size_t(bytes.size() - 1024));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(slot), 76), bytes.mid(1024));
}

QTEST_GUILESS_MAIN(WindowsDataStoreTest)
#include "tst_windows_data_store.moc"
