// A data file that goes away between its file header and one of its chunks
// in a write session: the error box shows, nothing goes out for that answer
// byte, and once the file is back the next answer byte gets the same chunk.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/app/ModalAnswerer.h"
#include "tests/app/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace norvane;
using namespace norvane::test;

namespace {

const QByteArray Ack("\x06");
const char AnswerByte = 0x06;

struct StoredFile {
    QByteArray header;
    QString name;
    QByteArray content;
    // What the program answers to the header: its first six bytes, ETB and
    // the XOR of bytes 1 to 5 and ETB.
    QByteArray reply;

    QByteArray Chunk(int index) const { return content.mid(index * 512, 512); }
    int Chunks() const { return static_cast<int>(content.size() / 512) + 1; }
};

// 1300 bytes: two full slots and a last one of 276.
QByteArray Content(int seed)
{
    QByteArray bytes(1300, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + seed * 71) & 0xFF);
    return bytes;
}

bool Store(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class DataFileGone : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chunkOfAFileThatWentAway_data();
    void chunkOfAFileThatWentAway();

private:
    QString PathOf(const StoredFile& file) const { return m_folder->path() + '/' + file.name; }
    // Sends one answer byte and expects exactly this chunk back.
    void ExpectChunk(const StoredFile& file, int index);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;
    QList<StoredFile> m_files;
};

void DataFileGone::initTestCase()
{
    SetUpApplicationAsProgram();
}

void DataFileGone::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->isValid());
    m_files = {{fileHeader(hex("12 37 01 AB 0C")), QStringLiteral("1237AB0C.01"), Content(1), hex("02 12 37 01 AB 0C 17 94")},
               {fileHeader(hex("0A 0B 0C 0D 0E")), QStringLiteral("0A0B0D0E.0C"), Content(2), hex("02 0A 0B 0C 0D 0E 17 19")}};
    for (const StoredFile& file : std::as_const(m_files))
        QVERIFY(Store(PathOf(file), file.content));
}

void DataFileGone::cleanup()
{
    m_device.reset();
    m_folder.reset();
}

void DataFileGone::ExpectChunk(const StoredFile& file, int index)
{
    const QByteArray expected = file.Chunk(index);
    m_device->write(QByteArray(1, AnswerByte));
    const QByteArray got = m_device->read(expected.size());
    QVERIFY2(got == expected, qPrintable(QStringLiteral("chunk %1 of %2: %3 bytes, %4 expected")
                                             .arg(index).arg(file.name).arg(got.size()).arg(expected.size())));
}

void DataFileGone::chunkOfAFileThatWentAway_data()
{
    QTest::addColumn<int>("fileIndex"); // 0: the session's first file, 1: a later one
    QTest::addColumn<int>("goneBefore"); // the chunk asked for while the file is gone

    QTest::newRow("first file, first chunk") << 0 << 0;
    QTest::newRow("first file, middle chunk") << 0 << 1;
    QTest::newRow("first file, last chunk") << 0 << 2;
    QTest::newRow("later file, first chunk") << 1 << 0;
    QTest::newRow("later file, last chunk") << 1 << 2;
}

void DataFileGone::chunkOfAFileThatWentAway()
{
    QFETCH(int, fileIndex);
    QFETCH(int, goneBefore);

    WriteSettings(StandardSettings(m_folder->path(), {{"COM1", m_device->slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    QByteArray sentWhileShown;
    for (int i = 0; i < 2; ++i)
        operatorAtBoxes.ThenBox(QMessageBox::Ok, [&] { sentWhileShown += m_device->readNow(); });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.writeButton(), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);

    QByteArray header = m_files[0].header;
    for (int i = 0; i < fileIndex; ++i) {
        m_device->write(header);
        QCOMPARE(m_device->read(8), m_files[i].reply);
        for (int chunk = 0; chunk < m_files[i].Chunks(); ++chunk)
            NORVANE_CHECK(ExpectChunk(m_files[i], chunk));
        // After a file's last chunk the next header follows the answer byte to it.
        header = AnswerByte + m_files[i + 1].header;
    }
    const StoredFile& file = m_files[fileIndex];
    m_device->write(header);
    QCOMPARE(m_device->read(8), file.reply);
    for (int chunk = 0; chunk < goneBefore; ++chunk)
        NORVANE_CHECK(ExpectChunk(file, chunk));

    QVERIFY(QFile::remove(PathOf(file)));
    // Asked twice while the file is gone: an error box each time, nothing sent.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_device->write(QByteArray(1, AnswerByte));
        QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.Seen().size(), attempt, 5000);
        QCOMPARE(m_device->read(1, 200), QByteArray());
    }
    QCOMPARE(sentWhileShown, QByteArray());
    for (const SeenModal& box : operatorAtBoxes.Seen()) {
        QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY2(box.text.contains(file.name) && box.text.endsWith('.'), qPrintable(box.text));
    }

    QVERIFY(Store(PathOf(file), file.content));
    for (int chunk = goneBefore; chunk < file.Chunks(); ++chunk)
        NORVANE_CHECK(ExpectChunk(file, chunk));
    m_device->write(QByteArray(1, AnswerByte) + '\x04');
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(Lines(mainWindow.statusLog()).constLast(), QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU"));
    QVERIFY(!Lines(mainWindow.statusLog()).join('\n').contains(QStringLiteral("zmienił się")));
    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
}

QTEST_MAIN(DataFileGone)
#include "tst_faults_data_file_gone.moc"
