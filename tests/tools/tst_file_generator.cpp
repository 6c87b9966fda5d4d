/*
 * Checks generateFiles() from three sides: the same seed repeats the same files, each message is
 * well formed and survives being stored and split again, and even a small set holds the shapes
 * listed in coversEveryShape(). The generator takes a file count and a seed. The tests run it on
 * several fixed seeds, so a failure can be repeated.
 */
#include "tests/support/DeviceMessages.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/FileGenerator.h"
#include "tools/norvane-device/SlotLayout.h"

#include <QSet>
#include <QTest>

using namespace norvane::device;

// Generated file sets: the same for a seed, and covering every message shape
// the PC stores differently.
class TestFileGenerator : public QObject {
    Q_OBJECT
private slots:
    void deterministicPerSeed();
    void everyFileIsWhatADeviceSends_data();
    void everyFileIsWhatADeviceSends();
    void coversEveryShape_data();
    void coversEveryShape();
};

void TestFileGenerator::deterministicPerSeed()
{
    const QList<DeviceFile> a = generateFiles(12, 42);
    const QList<DeviceFile> b = generateFiles(12, 42);
    QCOMPARE(a.size(), 12);
    for (qsizetype i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].name, b[i].name);
        QCOMPARE(a[i].messages, b[i].messages);
    }
    // A shorter set is the start of a longer one with the same seed.
    QCOMPARE(generateFiles(3, 42)[2].messages, a[2].messages);
    const QList<DeviceFile> other = generateFiles(12, 43);
    bool differs = false;
    // One differing file is enough, as two seeds may well agree on some. Only the messages are
    // compared, so a change in names alone would not count.
    for (qsizetype i = 0; i < a.size(); ++i)
        differs = differs || a[i].messages != other[i].messages;
    QVERIFY(differs);
}

// The seeds include both ends of the quint32 range, 0 and 4294967295.
void TestFileGenerator::everyFileIsWhatADeviceSends_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {0u, 1u, 7u, 1234u, 4294967295u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestFileGenerator::everyFileIsWhatADeviceSends()
{
    QFETCH(quint32, seed);
    const QList<DeviceFile> files = generateFiles(25, seed);
    QSet<QString> names;
    for (const DeviceFile &file : files) {
        QVERIFY2(!names.contains(file.fileName()), qPrintable(file.fileName()));
        names.insert(file.fileName());
        QVERIFY(!file.messages.isEmpty());
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            const QByteArray &m = file.messages[j];
            const bool last = j == file.messages.size() - 1;
            // Handled first because the size check below would fail it. A six-byte message may
            // stand only at the end of a file, in place of a last frame with ETX.
            if (isSixByteMessage(m)) {
                QVERIFY2(last, "a six-byte message ends its file");
                continue;
            }
            QVERIFY(m.size() > 6 && m.size() <= 512);
            QCOMPARE(m.mid(1, 2), norvane::test::lengthField(int(m.size())));
            QCOMPARE(endMark(m) == '\x03', last);
            if (isRecordFile(file.name))
                QVERIFY(m.size() >= 9); // room for the PLU bytes
        }
        // What the PC stores splits back into the same messages.
        QString error;
        // The content carries no list of messages, so splitting must find the borders again from
        // the bytes alone. The result is tested before it is dereferenced below, and error says
        // why a split failed.
        const auto split = splitDataFile(dataFileContent(file.messages), &error);
        QVERIFY2(split, qPrintable(error));
        QCOMPARE(*split, file.messages);
    }
}

void TestFileGenerator::coversEveryShape_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 99u, 31337u})
        QTest::addRow("seed %u", seed) << seed;
}

// Each flag is set once some file or message shows its shape and is never cleared, so the order of
// the files does not matter. Five files must be enough for all but otherRecord.
void TestFileGenerator::coversEveryShape()
{
    QFETCH(quint32, seed);
    const QList<DeviceFile> files = generateFiles(5, seed);
    bool shortFrame = false, fullFrame = false, partialLastSlot = false, slotMultiple = false;
    bool sixByteEnd = false, pluRecord = false, otherRecord = false, plainFile = false, gap = false;
    for (const DeviceFile &file : files) {
        const QByteArray content = dataFileContent(file.messages);
        slotMultiple = slotMultiple || content.size() % 512 == 0;
        // A six-byte message at the end is left out here, since it would leave a remainder as well
        // and hide that no ordinary frame ends inside a slot.
        partialLastSlot = partialLastSlot || (content.size() % 512 != 0 && !isSixByteMessage(file.messages.back()));
        sixByteEnd = sixByteEnd || (file.messages.size() > 1 && isSixByteMessage(file.messages.back()));
        plainFile = plainFile || !isRecordFile(file.name);
        for (qsizetype j = 0; j < file.messages.size(); ++j) {
            const QByteArray &m = file.messages[j];
            if (isSixByteMessage(m))
                continue;
            shortFrame = shortFrame || m.size() <= 64;
            fullFrame = fullFrame || m.size() == 512;
            // Only a message with another one after it counts: a short frame at the end of a file
            // leaves no gap before a next one.
            gap = gap || (j + 1 < file.messages.size() && m.size() < 512);
            if (isRecordFile(file.name)) {
                // Byte 3 is the first body byte, and zero there marks a PLU record. The six-byte
                // messages were skipped above because their byte 3 is the data byte.
                pluRecord = pluRecord || m[3] == 0;
                otherRecord = otherRecord || m[3] != 0;
            }
        }
    }
    QVERIFY(shortFrame);
    QVERIFY(fullFrame);
    QVERIFY(partialLastSlot);
    QVERIFY(slotMultiple);
    QVERIFY(sixByteEnd);
    QVERIFY(pluRecord);
    QVERIFY(plainFile);
    QVERIFY(gap);
    // Non-PLU records come one in five; over a longer set they appear too.
    for (const DeviceFile &file : generateFiles(20, seed)) {
        // The flag keeps what the first five files gave it. With the same seed those five also
        // begin this longer set, so the search only widens.
        for (const QByteArray &m : file.messages)
            otherRecord = otherRecord || (isRecordFile(file.name) && !isSixByteMessage(m) && m[3] != 0);
    }
    QVERIFY(otherRecord);
}

QTEST_APPLESS_MAIN(TestFileGenerator)
#include "tst_file_generator.moc"
