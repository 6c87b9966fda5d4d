// The program's command line needs no display: --help, --version and a
// command's own help come on a terminal with no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM, where starting the window would abort.
#include "NorvaneCommand.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestCliNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
};

void TestCliNoDisplay::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    const QString help = QStringLiteral("Quillmark Norvane: pliki urządzenia przechowywane przez port szeregowy.");
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("read --help") << QStringList{"read", "--help"} << help;
    QTest::newRow("write -h") << QStringList{"write", "-h"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("norvane 1.0.0.1");
}

void TestCliNoDisplay::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    QCOMPARE(cli.run(arguments), 0);
    QCOMPARE(cli.out().section(QLatin1Char('\n'), 0, 0), firstLine);
    QCOMPARE(cli.err(), QString());
    // Answering a question about itself creates no settings file.
    QVERIFY(!QFile::exists(cli.settingsPath()));
}

QTEST_MAIN(TestCliNoDisplay)
#include "tst_cli_no_display.moc"
