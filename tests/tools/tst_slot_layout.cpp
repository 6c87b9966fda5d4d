/*
 * Checks that messages survive being stored as data files, in memory and through a folder on disk.
 * dataFileContent() starts each message at a multiple of 512 bytes and fills the gap before the
 * next with zeros, while the last message ends the file without padding; splitDataFile() reverses
 * this and refuses content that breaks the layout. writeDataFiles() and readDataFolder() do the
 * same for files whose names are built from five name bytes. Failures come back as an empty result
 * or false with an error text, which the tests search for a phrase.
 */
#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/SlotLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace norvane::device;

namespace {

// A frame of length bytes in all: STX, the length field, the end mark and the
// check byte take 5 of them.
QByteArray frameOf(int length, bool last, char fill = 'a')
{
    // The length must be at least 5. The shortest frame used here, 7, carries 2 data bytes, and
    // 512 fills a slot exactly.
    return buildFrame(QByteArray(length - 5, fill), last);
}

// A failed check in here marks the test as failed but returns only from this helper, so the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed when this object goes out of scope, which flushes the content before a
    // test reads the folder.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

// Stored data files and the messages they were received as.
class TestSlotLayout : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void refusesWhatNoDeviceSent_data();
    void refusesWhatNoDeviceSent();
    void readsAFolderInNameOrder();
    void folderWithoutDataFiles();
    void folderWithABrokenFile();
    void writesTheFilesThePcStores();
};

void TestSlotLayout::roundTrip_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<qsizetype>("size");
    // Two full slots and the bare last frame: 2 * 512 + 20 = 1044.
    QTest::newRow("three frames")
        << QList<QByteArray>{frameOf(20, false), frameOf(20, false), frameOf(20, true)} << qsizetype(1044);
    QTest::newRow("full slots only")
        << QList<QByteArray>{frameOf(512, false), frameOf(512, true)} << qsizetype(1024);
    // The 9-byte frame is followed by 503 zeros, so the last message starts at 1024 and the file
    // ends at 1030.
    QTest::newRow("frames then six-byte message")
        << QList<QByteArray>{frameOf(512, false), frameOf(9, false), sixByteMessage('x')} << qsizetype(1030);
    QTest::newRow("six-byte message alone") << QList<QByteArray>{sixByteMessage('\0')} << qsizetype(6);
    QTest::newRow("one short frame") << QList<QByteArray>{frameOf(7, true)} << qsizetype(7);
    // Zero bytes inside a frame are data, not gap.
    QTest::newRow("zero-filled frames")
        << QList<QByteArray>{frameOf(300, false, '\0'), frameOf(300, true, '\0')} << qsizetype(812);
}

void TestSlotLayout::roundTrip()
{
    QFETCH(QList<QByteArray>, messages);
    QFETCH(qsizetype, size);
    const QByteArray content = dataFileContent(messages);
    QCOMPARE(content.size(), size);
    // Checks the position of each message in the file itself. The round trip alone would also pass
    // if writing and splitting shared the same wrong offsets.
    for (qsizetype n = 0; n < messages.size(); ++n)
        QCOMPARE(content.mid(n * 512, messages[n].size()), messages[n]);
    QString error;
    const std::optional<QList<QByteArray>> split = splitDataFile(content, &error);
    QVERIFY2(split, qPrintable(error));
    QCOMPARE(*split, messages);
}

void TestSlotLayout::refusesWhatNoDeviceSent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The length field is overwritten, high byte first, with 0x0513 = 1299, more than the 512
    // bytes of a slot.
    QByteArray tooLong = frameOf(512, true);
    tooLong[1] = 0x05;
    tooLong[2] = 0x13;
    QByteArray dirtyGap = dataFileContent({frameOf(20, false), frameOf(20, true)});
    // The first frame ends at byte 20 and the next slot starts at 512, so byte 100 lies in the
    // gap.
    dirtyGap[100] = 'x';
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("length above a slot") << tooLong << "does not fit";
    // The length field still says 20, but only 15 bytes are left.
    QTest::newRow("length past the end") << frameOf(20, true).left(15) << "past the end";
    // The last slot must hold a frame with ETX or a six-byte message; the next two rows cover the
    // reverse, either of them with more slots behind it.
    QTest::newRow("last frame without ETX") << frameOf(20, false) << "no ETX";
    QTest::newRow("ETX frame before more slots")
        << dataFileContent({frameOf(20, true), frameOf(20, true)}) << "ETX frame is followed";
    QTest::newRow("six-byte message before more slots")
        << dataFileContent({sixByteMessage('a'), frameOf(20, true)}) << "6-byte message";
    QTest::newRow("non-zero gap") << dirtyGap << "non-zero";
    // The file has 30 bytes: a gap, once begun, has to run to the slot's end at 512.
    QTest::newRow("file ends inside a gap") << dataFileContent({frameOf(20, false)}) + QByteArray(10, '\0')
                                            << "ends inside the gap";
    QTest::newRow("two stray bytes") << dataFileContent({frameOf(20, false), QByteArray("\x02\x00", 2)})
                                     << "too few";
}

void TestSlotLayout::refusesWhatNoDeviceSent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!splitDataFile(content, &error));
    // Matching the phrase makes sure that the content is refused for the row's own defect and not
    // for some other one.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestSlotLayout::readsAFolderInNameOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QList<QByteArray> second{frameOf(40, false), sixByteMessage('z')};
    const QList<QByteArray> first{frameOf(512, true)};
    // Written in reverse name order, so that the expected order cannot come from the order of
    // creation.
    writeFile(dir.filePath("FF370102.01"), dataFileContent(second));
    // Lower-case digits on disk are accepted, and fileName() gives them back in upper case.
    writeFile(dir.filePath("0a370102.01"), dataFileContent(first));
    writeFile(dir.filePath("notes.txt"), "anything");
    QStringList skipped;
    QString error;
    const std::optional<QList<DeviceFile>> files = readDataFolder(dir.path(), &skipped, &error);
    QVERIFY2(files, qPrintable(error));
    QCOMPARE(files->size(), 2);
    QCOMPARE(files->at(0).fileName(), QStringLiteral("0A370102.01"));
    // The third name byte is the extension and the other four form the base name: 0A 37 01 01 02
    // is 0A370102.01.
    QCOMPARE(files->at(0).name, (NameBytes{0x0A, 0x37, 0x01, 0x01, 0x02}));
    QCOMPARE(files->at(0).messages, first);
    QCOMPARE(files->at(1).fileName(), QStringLiteral("FF370102.01"));
    QCOMPARE(files->at(1).messages, second);
    // A file whose name does not fit the pattern is reported in the list and does not make the
    // read fail.
    QCOMPARE(skipped, QStringList{"notes.txt"});
}

void TestSlotLayout::folderWithoutDataFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList skipped;
    QString error;
    QVERIFY(!readDataFolder(dir.path(), &skipped, &error));
    QVERIFY2(error.contains("no data files"), qPrintable(error));
    // The error string still holds the first failure's text, so the next check also shows that it
    // gets replaced.
    QVERIFY(!readDataFolder(dir.filePath("missing"), &skipped, &error));
    QVERIFY2(error.contains("does not exist"), qPrintable(error));
}

void TestSlotLayout::folderWithABrokenFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The name fits the pattern, so the file is read and not skipped; its only frame lacks ETX.
    writeFile(dir.filePath("12345678.01"), frameOf(20, false));
    QStringList skipped;
    QString error;
    // One broken file fails the whole folder, and the error has to name both the file and the
    // reason.
    QVERIFY(!readDataFolder(dir.path(), &skipped, &error));
    QVERIFY2(error.contains("12345678.01") && error.contains("no ETX"), qPrintable(error));
}

void TestSlotLayout::writesTheFilesThePcStores()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Neither of the two folder levels exists yet, so writeDataFiles() has to create both.
    const QString out = dir.filePath("expected/deeper");
    // Listed against name order: the read returns 00113344.02 first, so files[0] is compared with
    // the second entry below.
    const QList<DeviceFile> files{
        {{0x1A, 0x37, 0x01, 0x0B, 0x05}, {frameOf(30, false), frameOf(30, true)}},
        {{0x00, 0x11, 0x02, 0x33, 0x44}, {sixByteMessage('q')}},
    };
    QString error;
    QVERIFY2(writeDataFiles(out, files, &error), qPrintable(error));
    QStringList skipped;
    const std::optional<QList<DeviceFile>> back = readDataFolder(out, &skipped, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(back->size(), 2);
    QCOMPARE(back->at(0).fileName(), QStringLiteral("00113344.02"));
    QCOMPARE(back->at(1).fileName(), QStringLiteral("1A370B05.01"));
    // The first 30-byte frame is padded to a full slot, the last one is not.
    QCOMPARE(QFileInfo(QDir(out).filePath("1A370B05.01")).size(), 512 + 30);
    QCOMPARE(back->at(1).messages, files[0].messages);
}

// No application object is created; the file access and comparisons here need no event loop.
QTEST_APPLESS_MAIN(TestSlotLayout)
#include "tst_slot_layout.moc"
