// `norvane read` and `norvane write` as a user runs them from a shell, against
// the device simulator on its USB line model: the files come back byte for
// byte, the options default to kestro.ini and override it, --watch serves
// session after session, and Ctrl-C in the middle of a file keeps the old
// data file and the part received. kestro.ini stays as it was throughout.
#include "CommandFixture.h"
#include "session/NextStepTexts.h"

#include "tests/e2e/SessionRun.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using norvane::device::generateFiles;

namespace {

const QStringList UsbLine{"--line", "usb", "--baud", "38400", "--answer-timeout", "10000"};

QString settingsText(int portNo, const QString &com1, const QString &com2, int baud, const QString &folder)
{
    return QStringLiteral("[Com]\nPortNo=%1\nBaudRate=%2\nDataBits=8\nParity=E\nStopBits=1\n"
                          "[Settings]\nDefaultDir=%3\n[Ports]\nCOM1=%4\nCOM2=%5\n")
        .arg(portNo)
        .arg(baud)
        .arg(folder, com1, com2);
}

} // namespace

class TestCliSessions : public CommandFixture {
    Q_OBJECT
private slots:
    void readThenWrite();
    void watchServesSessionAfterSession();
    void interruptInTheMiddleOfAFile();
};

void TestCliSessions::readThenWrite()
{
    const quint32 seed = 41;
    const auto set = generateFiles(4, seed);
    const QStringList names = namesOf(set);

    // The read takes everything from kestro.ini.
    m_cli->writeSettings(settingsText(1, side("line"), "/nonexistent/ttyUSB9", 38400, working()));
    QByteArray settings = m_cli->settings();
    DeviceSimulator save;
    QVERIFY2(save.startOnPty(side("line"), "save",
                             QStringList{"--generate", "4", "--seed", QString::number(seed), "--out", side("expected")}
                                 + UsbLine),
             save.transcript());
    QCOMPARE(m_cli->run({"read"}), 0);
    QVERIFY2(save.waitForEnd(60000), "the simulator did not end");
    QVERIFY2(save.status() == 0, save.transcript());
    QCOMPARE(save.summary().value("naks"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("resends"), QStringLiteral("0"));
    QCOMPARE(save.summary().value("wakeups"), QStringLiteral("1"));
    const QMap<QString, QByteArray> expected = folderContents(side("expected"));
    QCOMPARE(expected.size(), 4);
    QCOMPARE(folderContents(working()), expected);
    // Each file's line counts what crossed the line for it: every message, each in its slot.
    for (const auto &file : set) {
        qint64 received = 0;
        for (const QByteArray &message : file.messages)
            received += message.size();
        QVERIFY2(m_cli->err().contains(QRegularExpression(
                     QStringLiteral("Zapis do pliku %1\n%1: odebrano z linii %2 B, bloki: %3(, \\d+ B/s)?\n")
                         .arg(QRegularExpression::escape(file.fileName()))
                         .arg(received)
                         .arg(file.messages.size()))),
                 m_cli->transcript());
    }
    QVERIFY2(m_cli->err().contains(ReadEnd), m_cli->transcript());
    // What to do next closes the command's status lines.
    QCOMPARE(m_cli->errLines().constLast(), norvane::commandNextStep(norvane::SessionEndKind::DeviceEnded, false, false));
    QMap<QString, QString> summary = m_cli->summary();
    QCOMPARE(summary.value("status"), QStringLiteral("0"));
    QCOMPARE(summary.value("sessions"), QStringLiteral("1"));
    QCOMPARE(summary.value("files"), QStringLiteral("4"));
    qint64 bytes = 0;
    for (const QByteArray &content : expected)
        bytes += content.size();
    QCOMPARE(summary.value("bytes"), QString::number(bytes));
    QCOMPARE(summary.value("incomplete"), QStringLiteral("0"));
    QCOMPARE(m_cli->settings(), settings);
    const QStringList log = m_cli->sessionEvents();
    // The start names the device behind the COM number; every line ends with
    // the command's process, here taken off.
    QVERIFY2(log.contains(QStringLiteral("session-start direction=read port=COM1 device=%1 settle_ms=50 long_quiet_ms=500 folder=\"%2\"")
                              .arg(side("line"), working())),
             qPrintable(log.join('\n')));
    QVERIFY2(log.contains("device-end") && log.constLast() == "session-end by=done", qPrintable(log.join('\n')));

    // The write names everything on its command line, over a kestro.ini that
    // points elsewhere; its folder is relative to where it runs.
    m_cli->writeSettings(settingsText(2, side("line"), "/nonexistent/ttyUSB9", 1200, "/nonexistent/folder"));
    settings = m_cli->settings();
    DeviceSimulator load;
    QVERIFY2(load.startOnPty(side("line"), "load",
                             QStringList{"--out", side("received"), "--end-wait", "150"} + UsbLine + names
                                 + QStringList{"0000AAAA.01"}),
             load.transcript());
    m_cli->process().setWorkingDirectory(QFileInfo(working()).absolutePath());
    QCOMPARE(m_cli->run({"write", "--port", "COM1", "--baud", "38400", "--dir", QFileInfo(working()).fileName()}), 0);
    QVERIFY2(load.waitForEnd(60000), "the simulator did not end");
    // The device asked for a name the folder does not hold: its status says so.
    QVERIFY2(load.status() == 5, load.transcript());
    QCOMPARE(load.summary().value("files"), QStringLiteral("4"));
    QCOMPARE(load.summary().value("missing"), QStringLiteral("1"));
    QCOMPARE(folderContents(side("received")), expected);
    QCOMPARE(folderContents(working()), expected);
    QVERIFY2(m_cli->err().contains(QStringLiteral("Port COM1 (38400 8E1), folder roboczy %1.").arg(working())),
             m_cli->transcript());
    for (const QString &name : names)
        QVERIFY2(m_cli->err().contains(QRegularExpression(
                     QStringLiteral("Odczyt z pliku %1\n%1: wysłano na linię %2 B, bloki: %3(, \\d+ B/s)?\n")
                         .arg(QRegularExpression::escape(name))
                         .arg(expected.value(name).size())
                         .arg(expected.value(name).size() / 512 + 1))),
                 m_cli->transcript());
    QVERIFY2(m_cli->err().contains("File 0000AAAA.01 not present"), m_cli->transcript());
    QVERIFY2(m_cli->err().contains(WriteEnd), m_cli->transcript());
    QCOMPARE(m_cli->errLines().constLast(), norvane::commandNextStep(norvane::SessionEndKind::DeviceEnded, true, false));
    summary = m_cli->summary();
    QCOMPARE(summary.value("status"), QStringLiteral("0"));
    QCOMPARE(summary.value("files"), QStringLiteral("4"));
    QCOMPARE(summary.value("bytes"), QString::number(bytes));
    QCOMPARE(summary.value("missing"), QStringLiteral("1"));
    QVERIFY2(m_cli->out().contains("Brak w folderze roboczym: 0000AAAA.01"), m_cli->transcript());
    QCOMPARE(m_cli->settings(), settings);
}

void TestCliSessions::watchServesSessionAfterSession()
{
    m_cli->writeSettings(settingsText(1, side("line"), "/nonexistent/ttyUSB9", 38400, working()));
    const QByteArray settings = m_cli->settings();
    int files = 0;
    for (const quint32 seed : {51u, 52u}) {
        // Each run of the simulator takes its line with it at the end: the
        // program waits for the port to come back and serves the next one.
        // The first line is there before the program starts, which needs it.
        DeviceSimulator save;
        QVERIFY2(save.startOnPty(side("line"), "save",
                                 QStringList{"--generate", "3", "--seed", QString::number(seed), "--out",
                                             side("expected")} + UsbLine),
                 save.transcript());
        if (files == 0)
            m_cli->start({"read", "--watch"});
        QVERIFY2(save.waitForEnd(60000), "the simulator did not end");
        QVERIFY2(save.status() == 0, save.transcript() + m_cli->transcript());
        files += 3;
    }
    QCOMPARE(folderContents(working()), folderContents(side("expected")));
    QCOMPARE(folderContents(working()).size(), files);
    QVERIFY(m_cli->process().state() != QProcess::NotRunning);

    // Ctrl-C between two sessions: both ended well.
    m_cli->interrupt();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 0);
    QCOMPARE(m_cli->summary().value("sessions"), QStringLiteral("2"));
    QCOMPARE(m_cli->summary().value("files"), QString::number(files));
    QCOMPARE(m_cli->err().count(ReadEnd), 2);
    // Each session's end and each line lost says what comes next, by itself.
    const QStringList lines = m_cli->errLines();
    QCOMPARE(lines.count(norvane::commandNextStep(norvane::SessionEndKind::DeviceEnded, false, true)), 2);
    QCOMPARE(lines.count(norvane::commandNextStep(norvane::SessionEndKind::LineLost, false, true)), 2);
    QCOMPARE(m_cli->settings(), settings);
}

void TestCliSessions::interruptInTheMiddleOfAFile()
{
    // The first file of this set has several frames: at 9600 baud each takes
    // a good part of a second, time enough to interrupt the program between two.
    const quint32 seed = 3;
    const auto set = generateFiles(3, seed);
    QVERIFY(set.first().messages.size() >= 3);
    const QString name = set.first().fileName();
    const QString oldData = QDir(working()).filePath(name);
    const QByteArray oldContent = "an earlier session's copy";
    {
        QFile old(oldData);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(oldContent) == oldContent.size());
    }
    m_cli->writeSettings(settingsText(1, side("line"), "/nonexistent/ttyUSB9", 9600, working()));
    const QByteArray settings = m_cli->settings();

    DeviceSimulator save;
    QVERIFY2(save.startOnPty(side("line"), "save",
                             {"--generate", "3", "--seed", QString::number(seed), "--out", side("expected"), "--line",
                              "usb", "--baud", "9600", "--answer-timeout", "3000"}),
             save.transcript());
    m_cli->start({"read", "--overwrite"});
    const QString partial = oldData + ".partial";
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(partial).size() > 0; }, 20000), m_cli->transcript());
    m_cli->interrupt();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 7);
    QVERIFY2(save.waitForEnd(60000), "the simulator did not end");

    QCOMPARE(fileContent(oldData), oldContent);
    const QByteArray whole = folderContents(side("expected")).value(name);
    const QByteArray part = fileContent(partial);
    QVERIFY(!part.isEmpty() && part.size() < whole.size());
    QCOMPARE(part, whole.left(part.size()));
    QVERIFY2(m_cli->err().contains(QStringLiteral("Niekompletny plik %1 – zapisano jako %1.partial").arg(name)),
             m_cli->transcript());
    const QMap<QString, QString> summary = m_cli->summary();
    QCOMPARE(summary.value("status"), QStringLiteral("7"));
    QCOMPARE(summary.value("sessions"), QStringLiteral("1"));
    QCOMPARE(summary.value("files"), QStringLiteral("0"));
    QCOMPARE(summary.value("incomplete"), QStringLiteral("1"));
    const QStringList log = m_cli->sessionEvents();
    QVERIFY2(log.contains(QStringLiteral("file-received name=%1 size=%2 complete=no").arg(name).arg(part.size())),
             qPrintable(log.join('\n')));
    QCOMPARE(log.constLast(), QStringLiteral("session-end by=interrupt"));
    QCOMPARE(m_cli->settings(), settings);
}

QTEST_MAIN(TestCliSessions)
#include "tst_cli_sessions.moc"
