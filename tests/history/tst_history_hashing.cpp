// The hashes a read session gets for free: HashingDataStore around a store
// that writes real files must give each completed file the SHA-256 of the
// bytes on the disk, whatever the order of its slots, a slot stored again
// after a failed write, gaps and a short last slot; and [History] Keep.
#include "HistoryFolder.h"

#include "session/history/HashList.h"
#include "session/history/HashingDataStore.h"
#include "settings/RangedSetting.h"
#include "tests/support/FolderContents.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace norvane;
using namespace norvane::history;

namespace {

// Checks reported hashes against ones worked out afresh from the real bytes, and the reading of
// the Keep setting and of hash lists against fixed rows. For the hashing store, a row of slots
// goes through beginFile, storeSlot and completeFile into a StagingStore underneath, and
// receivedFiles() is then compared with the file that the rename put in place. The cache test
// works one level up, through History, with a file altered behind the cache's back. A slot row
// holds an index, which gives the offset index * 512, and a byte count.
struct Slot {
    int index;
    int count;
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the list as a column type. The macro specialises a Qt
// template, so it stands at global scope, after the struct is complete.
Q_DECLARE_METATYPE(QList<Slot>)

class TestHistoryHashing : public QObject {
    Q_OBJECT
private slots:
    void hashesAsStored_data();
    void hashesAsStored();
    void abandonedAndRepeated();
    void cacheNotFooled_data();
    void cacheNotFooled();
    void keepSetting_data();
    void keepSetting();
    void listRead_data();
    void listRead();
};

// A failing value of -1 matches no slot, so no write is refused. Where hashed is false, the file
// must be missing from receivedFiles(): having no hash is accepted, a wrong one is not.
void TestHistoryHashing::hashesAsStored_data()
{
    QTest::addColumn<QList<Slot>>("stored");
    QTest::addColumn<int>("failing");
    QTest::addColumn<bool>("hashed");
    QTest::newRow("one short slot") << QList<Slot>{{0, 17}} << -1 << true;
    QTest::newRow("three slots, the last short") << QList<Slot>{{0, 512}, {1, 512}, {2, 100}} << -1 << true;
    QTest::newRow("a slot stored again") << QList<Slot>{{0, 512}, {1, 512}, {1, 512}, {2, 3}} << -1 << true;
    QTest::newRow("a failed write, stored again") << QList<Slot>{{0, 512}, {1, 512}, {2, 512}} << 1 << true;
    // Slot 3 starts at 1536, so the file has 1576 bytes, and the 1024 between the slots read as
    // zeros. The hash has to take them in although no call delivered them.
    QTest::newRow("a gap of two slots") << QList<Slot>{{0, 512}, {3, 40}} << -1 << true;
    // The gap starts inside a slot: from byte 100 to 1024 there are 924 zeros, and the size is
    // 1064.
    QTest::newRow("a short slot, then a gap") << QList<Slot>{{0, 100}, {2, 40}} << -1 << true;
    QTest::newRow("no slot at all") << QList<Slot>{} << -1 << true;
    // SHA-256 takes its input in order, so bytes that belong before those already hashed cannot be
    // put in afterwards.
    QTest::newRow("an earlier slot after a later one") << QList<Slot>{{0, 512}, {2, 512}, {1, 512}} << -1 << false;
}

void TestHistoryHashing::hashesAsStored()
{
    QFETCH(QList<Slot>, stored);
    QFETCH(int, failing);
    QFETCH(bool, hashed);
    HistoryFolder folder;
    StagingStore files(folder.path());
    files.failOnce = failing;
    HashingDataStore store(files);
    store.beginFile("1000000A.01");
    for (const Slot& slot : stored) {
        // The letter follows from the index, so slots hashed in the wrong order or at the wrong
        // place change the result.
        const QByteArray bytes(slot.count, char('A' + slot.index));
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        try {
            store.storeSlot(slot.index, data, std::size_t(slot.count));
        } catch (const DataFileError&) {
            // The same slot once more, as after a failed write. StagingStore clears failOnce when
            // it throws, so this call succeeds, and the bytes must enter the hash once although
            // they were handed over twice.
            store.storeSlot(slot.index, data, std::size_t(slot.count));
        }
    }
    store.completeFile();

    const QByteArray onDisk = fileContent(folder.filePath("1000000A.01"));
    QCOMPARE(store.receivedFiles().contains("1000000A.01"), hashed);
    if (hashed) {
        const ReceivedFile file = store.receivedFiles().value("1000000A.01");
        QCOMPARE(file.size, onDisk.size());
        QCOMPARE(file.sha256, QCryptographicHash::hash(onDisk, QCryptographicHash::Sha256).toHex());
    }
}

// The abandoned second file must leave no entry, and a name received twice must have the hash of
// its later bytes: 200 of y, not 512 of x. State left over from the abandoned file would spoil the
// last hash.
void TestHistoryHashing::abandonedAndRepeated()
{
    HistoryFolder folder;
    StagingStore files(folder.path());
    HashingDataStore store(files);
    const QByteArray first(512, 'x');
    const QByteArray second(200, 'y');
    const auto* firstBytes = reinterpret_cast<const std::uint8_t*>(first.constData());
    const auto* secondBytes = reinterpret_cast<const std::uint8_t*>(second.constData());

    store.beginFile("1000000A.01");
    store.storeSlot(0, firstBytes, 512);
    store.completeFile();
    store.beginFile("1000000B.01");
    store.storeSlot(0, firstBytes, 512);
    store.abandonFile();
    store.beginFile("1000000A.01");
    store.storeSlot(0, secondBytes, 200);
    store.completeFile();

    QCOMPARE(store.receivedFiles().keys(), QStringList{"1000000A.01"});
    QCOMPARE(store.receivedFiles().value("1000000A.01").sha256,
             QCryptographicHash::hash(second, QCryptographicHash::Sha256).toHex());
}

void TestHistoryHashing::cacheNotFooled_data()
{
    QTest::addColumn<bool>("earlierForm");
    QTest::newRow("written in place, its modification time put back") << false;
    QTest::newRow("a cache line of the earlier form, without the change time") << true;
}

// A file whose size, modification time and inode are what the cache says,
// with other bytes: the next generation and the current sums have its true
// hash.
void TestHistoryHashing::cacheNotFooled()
{
    QFETCH(bool, earlierForm);
    HistoryFolder folder;
    const QMap<QString, QByteArray> set = sampleSet(3, 'a');
    folder.putSet(set);
    History history(folder.path());
    const GenerationStamp first = history.keepGeneration(QDateTime::currentDateTimeUtc()).stamp;
    // Ends a session that changed nothing, so the hashes of the original bytes are known before
    // the file is altered.
    history.finishSession(first, {}, 30);
    const QString name = set.keys()[1];
    const QString path = folder.filePath(name);
    const QString cache = folder.filePath(QStringLiteral(".norvane/hashcache"));

    struct stat before;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    // Turns over one byte within the same file. Using put() here would bring a new inode through
    // its rename, and the cache would have an easy sign of the change.
    editInPlace(path);
    // Back to the very nanosecond, as `touch -d` does; the change time moves
    // on (the loop waits out a coarse clock).
    struct stat after;
    do {
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    } while (after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec);
    // These three make sure that the disguise worked. If one differed, the cache could notice the
    // change by it and the test would prove nothing about the change time.
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    if (earlierForm) {
        // Every field the earlier version kept agrees with the file now.
        QByteArray lines;
        for (const QString& each : set.keys()) {
            struct stat info;
            QCOMPARE(::lstat(QFile::encodeName(folder.filePath(each)).constData(), &info), 0);
            // The hash is that of the original bytes, so for the altered file the line is wrong
            // while its other fields fit. Seconds and nanoseconds make one number: 5 s and 7 ns
            // give 5000000007.
            lines += QCryptographicHash::hash(set[each], QCryptographicHash::Sha256).toHex() + ' '
                     + QByteArray::number(qint64(info.st_size)) + ' '
                     + QByteArray::number(qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) + ' '
                     + QByteArray::number(quint64(info.st_ino)) + ' ' + each.toUtf8() + '\n';
        }
        QFile file(cache);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines);
    }
    const QByteArray truth = QCryptographicHash::hash(fileContent(path), QCryptographicHash::Sha256).toHex();
    // Guards the test itself: with equal hashes, a stale answer from the cache would pass
    // unnoticed.
    QVERIFY(truth != QCryptographicHash::hash(set[name], QCryptographicHash::Sha256).toHex());

    QCOMPARE(history.currentSums().value(name), truth);
    // Five seconds on, so the stamp's time differs from the first one's.
    const GenerationStamp second = history.keepGeneration(QDateTime::currentDateTimeUtc().addSecs(5)).stamp;
    QVERIFY(!second.isNull());
    const CheckRun check = runSha256Check(history.generationPath(second.name()), QStringLiteral("SHA256SUMS"));
    QVERIFY2(check.status == 0, qPrintable(check.out));
}

// The rows fix the range as 0 to 1000, both ends included. A missing setting gives 30 silently,
// whereas a value that is out of range, not a number or empty gives 30 with a rejected line.
void TestHistoryHashing::keepSetting_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("rejected");
    QTest::newRow("no file section") << "[Com]\nPortNo=1\n" << 30 << false;
    QTest::newRow("0") << "[History]\nKeep=0\n" << 0 << false;
    QTest::newRow("1000") << "[History]\nKeep=1000\n" << 1000 << false;
    QTest::newRow("7, section in another case") << "[history]\nkeep = 7\n" << 7 << false;
    QTest::newRow("1001") << "[History]\nKeep=1001\n" << 30 << true;
    QTest::newRow("-1") << "[History]\nKeep=-1\n" << 30 << true;
    QTest::newRow("not a number") << "[History]\nKeep=many\n" << 30 << true;
    QTest::newRow("empty") << "[History]\nKeep=\n" << 30 << true;
}

void TestHistoryHashing::keepSetting()
{
    QFETCH(QString, ini);
    QFETCH(int, keep);
    QFETCH(bool, rejected);
    HistoryFolder folder;
    folder.put(QStringLiteral("kestro.ini"), ini.toUtf8());
    const RangedSetting setting = readRangedSetting(folder.filePath(QStringLiteral("kestro.ini")), settingskeys::Keep);
    QCOMPARE(setting.value, keep);
    QCOMPARE(!setting.rejectedLine.isEmpty(), rejected);
    if (rejected)
        QVERIFY2(setting.rejectedLine.contains(QStringLiteral("przyjęto 30")), qPrintable(setting.rejectedLine));
    // Reading must leave the file as it was, even when its value is rejected.
    QCOMPARE(fileContent(folder.filePath(QStringLiteral("kestro.ini"))), ini.toUtf8());
}

// A list as sha256sum and a hand-edited file may give it: in any order, with
// the binary marker, upper-case hex, without the last line's end.
void TestHistoryHashing::listRead_data()
{
    const QByteArray a(64, 'a');
    const QByteArray b(64, 'b');
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<HashList>("list");
    const HashList both{{"10000000.01", a}, {"20000000.01", b}};
    QTest::newRow("sorted") << a + "  10000000.01\n" + b + "  20000000.01\n" << true << both;
    QTest::newRow("unsorted") << b + "  20000000.01\n" + a + "  10000000.01\n" << true << both;
    QTest::newRow("binary marker, blank lines, no last line end")
        << "\n" + a + " *10000000.01\n\n" + b + "  20000000.01" << true << both;
    // Has to equal the lower-case list, so the parser must bring the digits to lower case;
    // otherwise comparing with hashes from toHex() would fail.
    QTest::newRow("upper-case hex") << QByteArray(64, 'A') + "  10000000.01\n" + b + "  20000000.01\n" << true << both;
    QTest::newRow("a name twice: the later line") << b + "  10000000.01\n" + a + "  10000000.01\n" + b
                                                          + "  20000000.01\n"
                                                   << true << both;
    // Two characters stand between hash and name, either two spaces or a space and an asterisk.
    // One malformed line makes the whole text invalid.
    QTest::newRow("one space") << a + " 10000000.01\n" << false << HashList();
    QTest::newRow("no name") << a + "  \n" << false << HashList();
    QTest::newRow("not hex") << QByteArray(64, 'g') + "  10000000.01\n" << false << HashList();
}

void TestHistoryHashing::listRead()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(HashList, list);
    HashList read;
    QCOMPARE(parseHashList(text, &read), valid);
    // After a failed parse the contents of read are left unchecked, so callers should not rely on
    // them.
    if (valid)
        QCOMPARE(read, list);
}

QTEST_GUILESS_MAIN(TestHistoryHashing)
#include "tst_history_hashing.moc"
