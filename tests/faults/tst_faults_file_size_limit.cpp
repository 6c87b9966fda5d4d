// A process file-size limit (ulimit -f) below a data file's size: the real
// program, started under that limit, gets EFBIG for the write past it and
// reports it as a data file that cannot be stored, as a full disk is, with
// its message, its summary and status 1; it is not killed by SIGXFSZ.
#include "tests/cli/CommandFixture.h"
#include "tests/support/DeviceSimulator.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

using norvane::device::DeviceFile;
using norvane::device::generateFiles;

namespace {

constexpr rlim_t Limit = 1024;
constexpr quint32 Seed = 8;
constexpr int Files = 3;

qint64 storedSize(const DeviceFile& file)
{
    return qint64(file.messages.size() - 1) * 512 + file.messages.last().size();
}

} // namespace

class TestFaultsFileSizeLimit : public CommandFixture {
    Q_OBJECT
private slots:
    void writePastTheLimit_data();
    void writePastTheLimit();
};

void TestFaultsFileSizeLimit::writePastTheLimit_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("baud");
    QTest::newRow("usb, 38400") << "usb" << "38400";
    QTest::newRow("uart, 9600") << "uart" << "9600";
    QTest::newRow("anycut, 38400") << "anycut" << "38400";
}

void TestFaultsFileSizeLimit::writePastTheLimit()
{
    QFETCH(QString, line);
    QFETCH(QString, baud);
    const QList<DeviceFile> files = generateFiles(Files, Seed);
    int over = 0;
    while (over < files.size() && storedSize(files[over]) <= qint64(Limit))
        ++over;
    QVERIFY2(over < files.size(), "no generated file is larger than the limit");
    const QString name = files[over].fileName();

    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", QString::number(Files), "--seed", QString::number(Seed), "--line", line,
                                "--baud", baud, "--answer-timeout", "3000"}),
             device.transcript());
    // The limit, and SIGXFSZ as a shell leaves it: the program must ignore it itself.
    m_cli->process().setChildProcessModifier([] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = Limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    QCOMPARE(m_cli->run({"read", "--port", side("line"), "--baud", baud, "--dir", working()}, 30000), 1);
    QCOMPARE(m_cli->process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_cli->err().contains(QStringLiteral("norvane read: Nie można zapisać pliku \"%1.partial\". "
                                                  "Plik przekracza dozwolony rozmiar")
                                       .arg(QDir(working()).filePath(name))),
             m_cli->transcript());
    QVERIFY2(m_cli->err().contains(QStringLiteral("Niekompletny plik %1 – zapisano jako %1.partial").arg(name)),
             m_cli->transcript());
    const QMap<QString, QString> summary = m_cli->summary();
    QCOMPARE(summary.value("status"), QStringLiteral("1"));
    QCOMPARE(summary.value("files"), QString::number(over));
    QCOMPARE(summary.value("incomplete"), QStringLiteral("1"));
    QVERIFY(!QFileInfo::exists(QDir(working()).filePath(name)));
    // The staging copy holds the messages up to the limit.
    qint64 staged = 0;
    for (int slot = 0; slot < files[over].messages.size() && qint64(slot) * 512 < qint64(Limit); ++slot)
        staged = std::min(qint64(slot) * 512 + files[over].messages[slot].size(), qint64(Limit));
    QCOMPARE(QFileInfo(QDir(working()).filePath(name + ".partial")).size(), staged);
    QVERIFY2(device.waitForEnd(60000), "the simulator did not end");
}

QTEST_GUILESS_MAIN(TestFaultsFileSizeLimit)
#include "tst_faults_file_size_limit.moc"
