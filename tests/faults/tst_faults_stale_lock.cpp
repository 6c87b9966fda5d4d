// A working folder whose .norvane/lock was left behind (a crash, a USB stick
// moved to this computer): `norvane read` against the simulator takes over a
// stale one with a status line and stores the device's files, and refuses a
// young one of another computer or one that cannot be read with status 4 and
// a message naming the lock file, touching nothing.
#include "tests/cli/CommandFixture.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

class TestFaultsStaleLock : public CommandFixture {
    Q_OBJECT
private slots:
    void readSession_data();
    void readSession();
};

void TestFaultsStaleLock::readSession_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("hours"); // the lock file's age
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    const QByteArray otherComputer = "4711\nnorvane\nkasa-" + QSysInfo::machineHostName().toUtf8() + "\n";
    QTest::newRow("another computer, 25 h") << otherComputer << 25 << 0 << "Przejęto porzuconą blokadę {lock}";
    QTest::newRow("garbled, 25 h") << QByteArray("\x01garbled") << 25 << 0 << "Przejęto nieczytelną blokadę {lock}";
    QTest::newRow("empty, 25 h") << QByteArray() << 25 << 0 << "Przejęto nieczytelną blokadę {lock}";
    QTest::newRow("another computer, 1 h") << otherComputer << 1 << 4 << "usuń plik blokady {lock}";
    QTest::newRow("garbled, 1 h") << QByteArray("\x01garbled") << 1 << 4 << "usuń plik {lock}";
}

void TestFaultsStaleLock::readSession()
{
    QFETCH(QByteArray, content);
    QFETCH(int, hours);
    QFETCH(int, status);
    QFETCH(QString, line);
    const QString lock = QDir(working()).filePath(".norvane/lock");
    QVERIFY(QDir(working()).mkdir(".norvane"));
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600), QFileDevice::FileModificationTime));
    }
    line.replace("{lock}", lock);

    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", "3", "--seed", "4", "--line", "usb", "--baud", "38400", "--out",
                                side("expected"), "--wait-open", status == 0 ? "20000" : "1000"}),
             device.transcript());
    QVERIFY2(m_cli->run({"read", "--port", side("line"), "--baud", "38400", "--dir", working()}, 30000) == status, m_cli->transcript());
    QVERIFY2(m_cli->err().contains(line), m_cli->transcript());
    device.waitForEnd(30000);
    if (status == 0) {
        QCOMPARE(folderContents(working()), folderContents(side("expected")));
        // Released at the end, as any lock of this program's.
        QVERIFY(!QFileInfo::exists(lock));
    } else {
        QCOMPARE(folderContents(working()), (QMap<QString, QByteArray>()));
        QCOMPARE(fileContent(lock), content);
    }
}

QTEST_GUILESS_MAIN(TestFaultsStaleLock)
#include "tst_faults_stale_lock.moc"
