#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tests/support/ProgramUnderTest.h"

#include "serial/SerialLine.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace norvane::test;

// The program's response time-out against a device that falls silent in the
// middle of a file: ten NAKs a second apart, then EOT, as the simulator sees
// them on the line. It runs for some eleven seconds by its nature.
class TestEndToEndTimeout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void silentDevice();
};

void TestEndToEndTimeout::initTestCase()
{
    norvane::test::setUpApplicationAsProgram();
}

void TestEndToEndTimeout::silentDevice()
{
    QTemporaryDir working;
    QTemporaryDir side;
    QVERIFY(working.isValid() && side.isValid());
    norvane::test::writeSettings(norvane::test::standardSettings(working.path(), {{"COM1", side.filePath("line")}}));
    norvane::test::ProgramUnderTest program;
    norvane::MainWindow &window = program.mainWindow;
    // Frame 2 of seed 6 is not the last of its file: the program has armed
    // its time-out when the device goes quiet after it.
    const QString first = norvane::device::generateFiles(1, 6).first().fileName();

    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side.filePath("line"), "save",
                               {"--generate", "2", "--seed", "6", "--silent-after", "2", "--out",
                                side.filePath("expected")}),
             device.transcript());
    QSignalSpy finished(&device.process(), &QProcess::finished);
    QTest::mouseClick(readButton(window), Qt::LeftButton);
    QVERIFY2(finished.count() > 0 || finished.wait(30000), "the simulator did not end");

    QVERIFY2(device.status() == 0, device.transcript());
    const QMap<QString, QString> summary = device.summary();
    QCOMPARE(summary.value("timeout_naks"), QStringLiteral("10"));
    QCOMPARE(summary.value("timeout_eot"), QStringLiteral("1"));
    QCOMPARE(summary.value("timeout_after_eot"), QStringLiteral("0"));
    QCOMPARE(summary.value("resends"), QStringLiteral("0"));
    // The program's timer ticks once a second; these bounds only tell a
    // tick from none or from two, whatever the load on the machine.
    for (const char *field : {"first_nak_us", "nak_spacing_min_us", "nak_spacing_max_us", "eot_after_us"}) {
        const qint64 us = summary.value(field).toLongLong();
        QVERIFY2(us > 500000 && us < 1500000, qPrintable(QStringLiteral("%1=%2").arg(field).arg(us)));
    }
    qInfo().noquote() << device.readableSummary().join(QLatin1Char('\n'));

    // Each NAK was told as it went out.
    QStringList lines{"Zapis do pliku " + first};
    for (int retry = 1; retry <= 10; ++retry)
        lines << QStringLiteral("Czekam na urządzenie: próba %1 z 10").arg(retry);
    lines << QStringLiteral("TIMEOUT! KONIEC TRANSMISJI") << QString::fromUtf8(norvane::ConnectionLostText)
          << norvane::test::incompleteLine(first, true);
    QTRY_COMPARE(norvane::test::linesBesideSummary(window), lines);
    // What came before the silence is stored, apart from the data files: the
    // file never ended.
    auto expected = folderContents(side.filePath("expected"));
    QVERIFY(expected.contains(first));
    expected.insert(first + ".partial", expected.take(first));
    QCOMPARE(folderContents(working.path()), expected);
    QVERIFY(!readButton(window)->isEnabled());
    QTest::mouseClick(resetButton(window), Qt::LeftButton);
    QVERIFY(readButton(window)->isEnabled());
}

QTEST_MAIN(TestEndToEndTimeout)
#include "tst_e2e_timeout.moc"
