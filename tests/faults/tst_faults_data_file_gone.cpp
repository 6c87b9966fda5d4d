// A data file that changes by its name between its file header and one of
// its chunks in a write session: removed, or a new version renamed over it
// (a restore, a read session on another port). The window holds the file
// from its header to its last chunk, so the device gets the version it began
// whole, with no error box. A file that shrinks in place is padded, told in
// a status line and counted as incomplete in the session's summary.
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/SummaryLine.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <cstdio>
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
    QTest::addColumn<int>("goneBefore"); // the chunk asked for once the file has changed
    QTest::addColumn<QString>("change"); // "removed", "renamed over" or "shrunk"

    for (const char* change : {"removed", "renamed over"}) {
        QTest::addRow("%s: first file, first chunk", change) << 0 << 0 << change;
        QTest::addRow("%s: first file, middle chunk", change) << 0 << 1 << change;
        QTest::addRow("%s: first file, last chunk", change) << 0 << 2 << change;
        QTest::addRow("%s: later file, first chunk", change) << 1 << 0 << change;
        QTest::addRow("%s: later file, last chunk", change) << 1 << 2 << change;
    }
    QTest::newRow("shrunk: first file, middle chunk") << 0 << 1 << "shrunk";
    QTest::newRow("shrunk: later file, last chunk") << 1 << 2 << "shrunk";
}

void DataFileGone::chunkOfAFileThatWentAway()
{
    QFETCH(int, fileIndex);
    QFETCH(int, goneBefore);
    QFETCH(QString, change);

    ModalAnswerer operatorAtBoxes;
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
    StoredFile file = m_files[fileIndex];
    m_device->write(header);
    QCOMPARE(m_device->read(8), file.reply);
    for (int chunk = 0; chunk < goneBefore; ++chunk)
        NORVANE_CHECK(expectChunk(file, chunk));

    const QString path = pathOf(file);
    if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("renamed over")) {
        QVERIFY(store(path + ".new", patternContent(9)));
        QCOMPARE(std::rename(qPrintable(path + ".new"), qPrintable(path)), 0);
    } else {
        // 600 bytes stay; the device gets the rest as zero bytes.
        QVERIFY(QFile::resize(path, 600));
        file.content = file.content.left(600) + QByteArray(file.content.size() - 600, '\0');
    }
    for (int chunk = goneBefore; chunk < file.chunks(); ++chunk)
        NORVANE_CHECK(expectChunk(file, chunk));
    m_device->write(QByteArray(1, AnswerByte) + '\x04');
    QCOMPARE(m_device->read(1), Ack);
    QCOMPARE(lastLineBesideSummary(mainWindow), QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU"));
    QCOMPARE(operatorAtBoxes.seen().size(), 0);

    const QStringList lines = statusLog(mainWindow)->lines();
    const QString notice = QStringLiteral("Plik %1 zmienił się podczas wysyłania").arg(file.name);
    // The summary, above what to do next.
    const WindowSummary summary = windowSummary(lines.value(lines.size() - 2));
    QVERIFY2(summary.found, qPrintable(lines.join('\n')));
    // A file sent padded counts as incomplete, not among the files sent.
    if (change == QLatin1String("shrunk")) {
        QCOMPARE(summary.files, fileIndex);
        QCOMPARE(lines.count(notice), 1);
        QCOMPARE(summary.incomplete, QStringList{file.name});
    } else {
        QCOMPARE(summary.files, fileIndex + 1);
        QCOMPARE(lines.count(notice), 0);
        QCOMPARE(summary.incomplete, QStringList());
    }
}

QTEST_MAIN(DataFileGone)
#include "tst_faults_data_file_gone.moc"
