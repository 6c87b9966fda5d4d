// A data file that changes while `norvane write` sends it. A new version
// renamed over its name (as a restore or a read session on another port
// does) leaves the device with the version whose header it got, byte for
// byte, on real line models at slow and fast speeds; a file that shrinks in
// place is padded, named in a status line and counted in incomplete=, and the
// command ends with status 1.
#include "tests/cli/CommandFixture.h"
#include "tests/support/DeviceMessages.h"
#include "tests/support/DevicePty.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>

using norvane::test::DevicePty;

namespace {

const QString Name = QStringLiteral("1237AB0C.01");
const QByteArray Header = norvane::test::hex("02 12 37 01 AB 0C 55 66");
const QByteArray Reply = norvane::test::hex("02 12 37 01 AB 0C 17 94");
const char AnswerByte = 0x06;

// Distinct bytes at every offset, so that a slot of the other version shows.
QByteArray version(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256 + seed * 71) & 0xFF);
    return bytes;
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A new version written beside the file and renamed over its name in one step.
bool renameOver(const QString& path, const QByteArray& bytes)
{
    return put(path + ".new", bytes) && std::rename(qPrintable(path + ".new"), qPrintable(path)) == 0;
}

} // namespace

class TestFaultsFileChangedWhileSent : public CommandFixture {
    Q_OBJECT
private slots:
    void renamedOverOnTheLine_data();
    void renamedOverOnTheLine();
    void changedBetweenChunks_data();
    void changedBetweenChunks();
};

void TestFaultsFileChangedWhileSent::renamedOverOnTheLine_data()
{
    QTest::addColumn<QStringList>("line");
    QTest::newRow("usb, 38400") << QStringList{"--line", "usb", "--baud", "38400"};
    QTest::newRow("uart, 9600") << QStringList{"--line", "uart", "--baud", "9600"};
    QTest::newRow("pauses, 19200") << QStringList{"--line", "pauses:5-20", "--baud", "19200"};
}

void TestFaultsFileChangedWhileSent::renamedOverOnTheLine()
{
    QFETCH(QStringList, line);
    const QString path = QDir(working()).filePath(Name);
    const QByteArray first = version(6 * 512 + 100, 1);
    QVERIFY(put(path, first));
    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "load", QStringList{"--out", side("received")} + line + QStringList{Name}),
             device.transcript());
    const QString baud = line.value(line.indexOf("--baud") + 1);
    m_cli->start({"write", "--port", side("line"), "--baud", baud, "--dir", working()});
    // The new version comes once the file's header has been answered.
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->err().contains(QStringLiteral("Odczyt z pliku ") + Name); }, 20000),
             m_cli->transcript());
    QVERIFY(renameOver(path, version(7 * 512, 2)));
    QVERIFY(m_cli->waitForFinished(60000));
    QCOMPARE(m_cli->status(), 0);
    QVERIFY2(device.waitForEnd(60000), "the simulator did not end");
    QCOMPARE(fileContent(QDir(side("received")).filePath(Name)), first);
    QCOMPARE(m_cli->summary().value("incomplete"), QStringLiteral("0"));
    QVERIFY2(!m_cli->err().contains(QStringLiteral("zmienił się")), m_cli->transcript());
}

void TestFaultsFileChangedWhileSent::changedBetweenChunks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("renamed over") << "renamed over" << 0;
    QTest::newRow("removed") << "removed" << 0;
    QTest::newRow("shrunk in place") << "shrunk" << 1;
}

// The device's side by hand, so that the change comes exactly between two chunks.
void TestFaultsFileChangedWhileSent::changedBetweenChunks()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    DevicePty pty;
    QVERIFY(pty.isValid());
    const QString path = QDir(working()).filePath(Name);
    const QByteArray first = version(1300, 1);
    QVERIFY(put(path, first));
    m_cli->start({"write", "--port", pty.slavePath(), "--dir", working()});
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->err().contains("Ctrl-C przerywa."); }, 10000), m_cli->transcript());
    pty.write(norvane::test::wakeUp());
    QCOMPARE(pty.read(1), QByteArray(1, '\x06'));
    pty.write(Header);
    QCOMPARE(pty.read(8), Reply);
    pty.write(QByteArray(1, AnswerByte));
    QByteArray received = pty.read(512);

    QByteArray expected = first;
    if (change == QLatin1String("renamed over")) {
        QVERIFY(renameOver(path, version(1500, 2)));
    } else if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else {
        QVERIFY(QFile::resize(path, 700));
        expected = first.left(700) + QByteArray(first.size() - 700, '\0');
    }
    pty.write(QByteArray(1, AnswerByte));
    received += pty.read(512);
    pty.write(QByteArray(1, AnswerByte));
    received += pty.read(first.size() - 1024);
    QCOMPARE(received, expected);
    pty.write(QByteArray(1, AnswerByte) + '\x04');
    QCOMPARE(pty.read(1), QByteArray(1, '\x06'));

    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), status);
    const QMap<QString, QString> summary = m_cli->summary();
    QCOMPARE(summary.value("status"), QString::number(status));
    QCOMPARE(summary.value("incomplete"), status == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(summary.value("files"), status == 0 ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(m_cli->err().contains(QStringLiteral("Plik %1 zmienił się podczas wysyłania").arg(Name)), status != 0);
}

QTEST_GUILESS_MAIN(TestFaultsFileChangedWhileSent)
#include "tst_faults_file_changed_while_sent.moc"
