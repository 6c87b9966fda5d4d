// `norvane ports`: a pseudo-terminal that kestro.ini maps to a COM number and
// a device that is not there are listed with their COM numbers and whether
// they may be opened (and, for one in use, by which process), all without
// opening any device; kestro.ini stays as it was, or missing.
#include "NorvaneCommand.h"
#include "OpenWatch.h"

#include "tests/support/DevicePty.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The lines of the block that starts with the device's own line.
QStringList blockOf(const QString &out, const QString &device)
{
    const QStringList lines = out.split(QLatin1Char('\n'));
    const qsizetype first = lines.indexOf(device);
    if (first < 0)
        return {};
    QStringList block;
    for (qsizetype i = first + 1; i < lines.size() && lines[i].startsWith(QLatin1String("  ")); ++i)
        block << lines[i].trimmed();
    return block;
}

} // namespace

class TestCliPorts : public QObject {
    Q_OBJECT
private slots:
    void mappedAndMissing_data();
    void mappedAndMissing();
    void withoutSettingsFile();
};

void TestCliPorts::mappedAndMissing_data()
{
    QTest::addColumn<bool>("held");
    QTest::newRow("free") << false;
    QTest::newRow("held by this test") << true;
}

void TestCliPorts::mappedAndMissing()
{
    QFETCH(bool, held);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    const norvane::test::DevicePty pty;
    QVERIFY(pty.isValid());
    const QString link = folder.filePath("adapter");
    QVERIFY(QFile::link(pty.slavePath(), link));
    cli.writeSettings(QStringLiteral("[Com]\nPortNo=2\n[Ports]\nCOM2=%1\nCOM4=/nonexistent/ttyUSB7\n").arg(link));
    const QByteArray settings = cli.settings();
    QSerialPort holder;
    if (held) {
        holder.setPortName(link);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    }

    OpenWatch opens(pty.slavePath());
    QVERIFY(opens.valid());
    QCOMPARE(cli.run({"ports"}), 0);
    QCOMPARE(opens.opens(), 0);
    const QString out = cli.out();
    QVERIFY2(out.startsWith(QStringLiteral("Plik ustawień: %1\n").arg(cli.settingsPath())), qPrintable(out));
    const QString access = held ? QStringLiteral("Dostęp: nie – Port %1 jest zajęty przez proces %2 (tst_cli_ports).")
                                      .arg(link)
                                      .arg(QCoreApplication::applicationPid())
                                : QStringLiteral("Dostęp: można otworzyć");
    QCOMPARE(blockOf(out, link),
             QStringList({"COM: COM2 ([Ports]), wybrany w [Com] PortNo", "Nie ma go w spisie portów systemu.", access}));
    QCOMPARE(blockOf(out, "/nonexistent/ttyUSB7"),
             QStringList({"COM: COM4 ([Ports])", "Nie ma go w spisie portów systemu.",
                          "Dostęp: nie – Nie ma urządzenia /nonexistent/ttyUSB7 (COM4)."}));
    QCOMPARE(cli.settings(), settings);

    // The watch sees an open: the check above means something.
    QFile opened(pty.slavePath());
    QVERIFY(opened.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QCOMPARE(opens.opens(), 1);
}

void TestCliPorts::withoutSettingsFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    QCOMPARE(cli.run({"ports"}), 0);
    QVERIFY2(cli.out().startsWith(
                 QStringLiteral("Plik ustawień: %1 (nie istnieje: ustawienia domyślne)\n").arg(cli.settingsPath())),
             qPrintable(cli.out()));
    // COM1 is what a session would open: its usual device is listed, there or not.
    QVERIFY2(cli.out().contains(QRegularExpression("\n/dev/ttyS0\n  COM: COM1, wybrany w \\[Com\\] PortNo\n")),
             qPrintable(cli.out()));
    QVERIFY(!QFile::exists(cli.settingsPath()));
    QCOMPARE(cli.run({"ports", "extra"}), 2);
}

QTEST_MAIN(TestCliPorts)
#include "tst_cli_ports.moc"
