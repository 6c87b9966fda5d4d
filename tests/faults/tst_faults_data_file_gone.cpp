// A data file that goes away between its file header and one of its chunks
// in a write session: the error box shows, nothing goes out for that answer
// byte, and once the file is back the next answer byte gets the same chunk.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QDir>
#include <QFile>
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
    // What the program answers to the header: its first six bytes, ETB and a check byte.
    QByteArray reply;

    QByteArray chunk(int index) const { return content.mid(index * 512, 512); }
    int chunks() const { return static_cast<int>(content.size() / 512) + 1; }
};

// 1300 bytes: two full slots and a last one of 276.
QByteArray patternContent(int seed)
{
    QByteArray bytes(1300, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + seed * 71) & 0xFF);
    return bytes;
}

bool store(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

} // namespace

class DataFileGone : public ProgramFixture {
    Q_OBJECT

public:
    DataFileGone()
        : ProgramFixture(Settings::Standard)
    {
    }

private slots:
    void init();
    void chunkOfAFileThatWentAway_data();
    void chunkOfAFileThatWentAway();

private:
    QString pathOf(const StoredFile& file) const { return m_folder->path() + '/' + file.name; }
    // Sends one answer byte and expects exactly this chunk back.
    void expectChunk(const StoredFile& file, int index);

    QList<StoredFile> m_files;
};

void DataFileGone::init()
{
    NORVANE_CHECK(ProgramFixture::init());
    m_files = {{fileHeader(hex("12 37 01 AB 0C")), QStringLiteral("1237AB0C.01"), patternContent(1),
                QByteArray("\x02\x12\x37\x01\xAB\x0C\x17\x94", 8)},
               {fileHeader(hex("0A 0B 0C 0D 0E")), QStringLiteral("0A0B0D0E.0C"), patternContent(2),
                QByteArray("\x02\x0A\x0B\x0C\x0D\x0E\x17\x19", 8)}};
    for (const StoredFile& file : std::as_const(m_files))
        QVERIFY(store(pathOf(file), file.content));
}

void DataFileGone::expectChunk(const StoredFile& file, int index)
{
    const QByteArray expected = file.chunk(index);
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

    ModalAnswerer operatorAtBoxes;
    QByteArray sentWhileShown;
    for (int i = 0; i < 2; ++i)
        operatorAtBoxes.thenBox(QMessageBox::Ok, [&] { sentWhileShown += m_device->readNow(); });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(writeButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    m_device->write(wakeUp());
    QCOMPARE(m_device->read(1), Ack);

    QByteArray header = m_files[0].header;
    for (int i = 0; i < fileIndex; ++i) {
        m_device->write(header);
        QCOMPARE(m_device->read(8), m_files[i].reply);
        for (int chunk = 0; chunk < m_files[i].chunks(); ++chunk)
            NORVANE_CHECK(expectChunk(m_files[i], chunk));
        // After a file's last chunk the next header follows the answer byte to it.
        header = AnswerByte + m_files[i + 1].header;
    }
    const StoredFile& file = m_files[fileIndex];
    m_device->write(header);
    QCOMPARE(m_device->read(8), file.reply);
    for (int chunk = 0; chunk < goneBefore; ++chunk)
        NORVANE_CHECK(expectChunk(file, chunk));

    QVERIFY(QFile::remove(pathOf(file)));
    // Asked twice while the file is gone: an error box each time, nothing sent.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_device->write(QByteArray(1, AnswerByte));
        QTRY_COMPARE_WITH_TIMEOUT(operatorAtBoxes.seen().size(), attempt, 5000);
        QCOMPARE(m_device->read(1, 200), QByteArray());
    }
    QCOMPARE(sentWhileShown, QByteArray());
    for (const SeenModal& box : operatorAtBoxes.seen())
        NORVANE_CHECK(verifyFileErrorBox(box, "Quillmark Norvane", file.name));

    QVERIFY(store(pathOf(file), file.content));
    for (int chunk = goneBefore; chunk < file.chunks(); ++chunk)
        NORVANE_CHECK(expectChunk(file, chunk));
    m_device->write(QByteArray(1, AnswerByte) + '\x04');
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(lastLineBesideSummary(mainWindow), QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU"));
    QVERIFY(!statusLog(mainWindow)->lines().join('\n').contains(QStringLiteral("zmienił się")));
    QCOMPARE(operatorAtBoxes.seen().size(), 2);
}

QTEST_MAIN(DataFileGone)
#include "tst_faults_data_file_gone.moc"
