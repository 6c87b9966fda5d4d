// A program killed (SIGKILL, a power cut as far as the files can tell) at any
// point of a read session that replaces files leaves every data file either
// as it was or as its complete new copy, never a part of one.
#include "CommandFixture.h"

#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>

using norvane::device::generateFiles;

class TestCliKilled : public CommandFixture {
    Q_OBJECT
private slots:
    void init();
    void killedDuringRead_data();
    void killedDuringRead();
};

void TestCliKilled::init()
{
    CommandFixture::init();
    if (QTest::currentTestFailed())
        return;
    m_cli->writeSettings(QStringLiteral("[Com]\nPortNo=1\nBaudRate=9600\n[Settings]\nDefaultDir=%1\n[Ports]\nCOM1=%2\n")
                             .arg(working(), side("line")));
}

void TestCliKilled::killedDuringRead_data()
{
    QTest::addColumn<int>("file");  // the file the program dies on
    QTest::addColumn<int>("bytes"); // once its staging copy holds this many; 0: once it took its name
    QTest::newRow("first frame of the first file") << 0 << 1;
    QTest::newRow("second frame of the first file") << 0 << 513;
    QTest::newRow("just after the first file took its name") << 0 << 0;
    QTest::newRow("just after the second file took its name") << 1 << 0;
}

void TestCliKilled::killedDuringRead()
{
    QFETCH(int, file);
    QFETCH(int, bytes);
    const auto set = generateFiles(3, 3);
    QVERIFY(set.first().messages.size() >= 3);
    QMap<QString, QByteArray> old;
    for (int i = 0; i < set.size(); ++i) {
        const QString name = set[i].fileName();
        old.insert(name, QByteArray(700 + i, 'o'));
        QFile stored(QDir(working()).filePath(name));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write(old.value(name));
    }

    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", "3", "--seed", "3", "--out", side("expected"), "--line", "usb",
                                "--baud", "9600"}),
             device.transcript());
    const QMap<QString, QByteArray> fresh = folderContents(side("expected"));
    m_cli->start({"read", "--overwrite"});
    const QString path = QDir(working()).filePath(set[file].fileName());
    const auto due = [&] {
        if (bytes == 0) {
            QFile stored(path);
            return stored.open(QIODevice::ReadOnly) && stored.readAll() == fresh.value(set[file].fileName());
        }
        return QFileInfo(path + ".partial").size() >= bytes;
    };
    QVERIFY2(QTest::qWaitFor(due, 30000), m_cli->transcript());
    QCOMPARE(::kill(static_cast<pid_t>(m_cli->process().processId()), SIGKILL), 0);
    QVERIFY(m_cli->waitForFinished(10000));

    QCOMPARE(fresh.keys(), old.keys());
    int replaced = 0;
    for (const QString& name : old.keys()) {
        const QFileInfo info(QDir(working()).filePath(name));
        QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(name));
        QFile stored(info.filePath());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray content = stored.readAll();
        QVERIFY2(content == old.value(name) || content == fresh.value(name), qPrintable(name));
        if (content == fresh.value(name))
            ++replaced;
    }
    // Every file before the one being received had been replaced whole; the
    // next may have been completed before the signal came.
    const int before = bytes == 0 ? file + 1 : file;
    QVERIFY2(replaced == before || replaced == before + 1, qPrintable(QString::number(replaced)));
}

QTEST_MAIN(TestCliKilled)
#include "tst_cli_killed.moc"
