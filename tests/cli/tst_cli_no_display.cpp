// The program's command line needs no display: --help, --version and a
// command's own help come on a terminal with no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM. There the window says in Polish that it cannot show and
// what to use instead, with its own status; an option where the command
// should stand is a usage error, while Qt's own window options still reach
// the window.
#include "NorvaneCommand.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Runs the norvane program as a separate process with one argument list after another and checks
// how it ends: status 0 for help and version, 2 for an option with no command before it, 10 for a
// window that cannot show, or still running when the window opens. Each test method runs once per
// row of its _data method. Every row gets a temporary folder and a NorvaneCommand of its own, so
// no settings file carries over. Whether that file exists afterwards tells a run that only
// answered from one that got as far as the window.
class TestCliNoDisplay : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void commandHelp_data();
    void commandHelp();
    void optionWithoutCommand_data();
    void optionWithoutCommand();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void windowOptionsOpenTheWindow_data();
    void windowOptionsOpenTheWindow();
};

void TestCliNoDisplay::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    const QString help = QStringLiteral("Quillmark Norvane: pliki urządzenia przechowywane przez port szeregowy.");
    // Both spellings share one expected line, so -h cannot drift from --help. The two rows after
    // them expect the command's usage line instead: a command before the option changes whose help
    // is shown.
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("read --help") << QStringList{"read", "--help"} << QStringLiteral("Użycie: norvane read [OPCJE]");
    QTest::newRow("write -h") << QStringList{"write", "-h"} << QStringLiteral("Użycie: norvane write [OPCJE]");
    QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("norvane 1.0.0.1");
}

void TestCliNoDisplay::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder is declared before the command object, so it is destroyed after it: the directory
    // is still there while the command object is torn down. The other tests keep this order too.
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    QCOMPARE(cli.run(arguments), 0);
    // Compares the text before the first newline, so the rest of the help can change without
    // touching this test.
    QCOMPARE(cli.out().section(QLatin1Char('\n'), 0, 0), firstLine);
    QCOMPARE(cli.err(), QString());
    // Answering a question about itself creates no settings file.
    QVERIFY(!QFile::exists(cli.settingsPath()));
}

void TestCliNoDisplay::commandHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("options"); // every option the command takes
    // One list serves read and write, which must offer the same options. An option added to or
    // dropped from just one of them needs a list of its own here.
    const QStringList session{"--port", "--baud", "--data-bits", "--parity", "--stop-bits", "--dir", "--overwrite",
                              "--watch", "--idle-timeout", "-q", "--quiet"};
    QTest::newRow("read") << QStringList{"read", "--help"} << session;
    QTest::newRow("write") << QStringList{"write", "--help"} << session;
    // Help must win even when a valid option comes before it: the run has to end with status 0 and
    // the help text, not start a session.
    QTest::newRow("read, -h after an option") << QStringList{"read", "--quiet", "-h"} << session;
    // With an empty list the option loop in commandHelp() does nothing, so these rows check the
    // usage line, the absent program description and the pointer to the general help.
    QTest::newRow("ports") << QStringList{"ports", "--help"} << QStringList{};
    QTest::newRow("ports -h") << QStringList{"ports", "-h"} << QStringList{};
    QTest::newRow("history") << QStringList{"history", "--help"} << QStringList{"--dir", "--remove", "--yes"};
    QTest::newRow("restore") << QStringList{"restore", "-h"} << QStringList{"--dir", "--yes"};
    QTest::newRow("verify") << QStringList{"verify", "--help"} << QStringList{"--dir"};
}

// Each command's help is its own: its use first, every option it takes, and
// none of the others' nor the whole program's description.
void TestCliNoDisplay::commandHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, options);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    QCOMPARE(cli.run(arguments), 0);
    QCOMPARE(cli.err(), QString());
    const QString help = cli.out();
    QVERIFY2(help.startsWith(QStringLiteral("Użycie: norvane %1").arg(arguments.first())), qPrintable(help));
    QVERIFY2(!help.contains(QStringLiteral("Quillmark Norvane")), qPrintable(help));
    QVERIFY2(!help.contains(QStringLiteral("Kody wyjścia:")), qPrintable(help));
    // An option counts only as a whole word: "-q" is not found inside "--quiet", because the
    // character before it there is "-", which the opening group does not accept. The closing group
    // takes a space, comma, "|", "]" or a line end, so help that printed "--dir=" would not match
    // "--dir". The multiline option lets ^ and $ match at each line.
    for (const QString& option : options)
        QVERIFY2(QRegularExpression(QStringLiteral("(^|[ ,\\[])%1([ ,|\\]]|$)").arg(QRegularExpression::escape(option)),
                                    QRegularExpression::MultilineOption)
                     .match(help)
                     .hasMatch(),
                 qPrintable(option + QStringLiteral(" missing from:\n") + help));
    QVERIFY2(help.contains(QStringLiteral("norvane --help")), qPrintable(help));
}

void TestCliNoDisplay::optionWithoutCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("firstLine");
    // The message repeats the option as typed, but without a value attached by "=":
    // "-platform=offscreen" is reported as "-platform" and "--dir=/tmp" as "--dir".
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QStringLiteral("norvane: nieznana opcja \"--bogus\".");
    QTest::newRow("-platform=, which Qt does not take")
        << QStringList{"-platform=offscreen"} << QStringLiteral("norvane: nieznana opcja \"-platform\".");
    // The first option is the one named, not the unknown one behind it. "-style fusion" alone gets
    // as far as the window, as windowWithoutDisplay() shows; one foreign option turns the whole
    // line into a usage error.
    QTest::newRow("unknown option after Qt's")
        << QStringList{"-style", "fusion", "--bogus"} << QStringLiteral("norvane: nieznana opcja \"-style\".");
    QTest::newRow("a command's option, no command")
        << QStringList{"--port", "COM1"}
        << QStringLiteral("norvane: opcja \"--port\" należy do polecenia: podaj polecenie przed nią, "
                          "np. norvane read --port ...");
    QTest::newRow("a command's option with its value") << QStringList{"--dir=/tmp"}
        << QStringLiteral("norvane: opcja \"--dir\" należy do polecenia: podaj polecenie przed nią, "
                          "np. norvane read --dir ...");
    QTest::newRow("short option") << QStringList{"-q"}
        << QStringLiteral("norvane: opcja \"-q\" należy do polecenia: podaj polecenie przed nią, "
                          "np. norvane read -q ...");
}

void TestCliNoDisplay::optionWithoutCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, firstLine);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    QCOMPARE(cli.run(arguments), 2);
    const QStringList lines = cli.err().split(QLatin1Char('\n'));
    // value() gives an empty string for an index past the end, so output that is too short fails
    // the comparison instead of stopping the test program on an assertion.
    QCOMPARE(lines.value(0), firstLine);
    QCOMPARE(lines.value(2), QStringLiteral("Użycie:"));
    QVERIFY2(cli.err().contains(QStringLiteral("  norvane read [OPCJE]")), qPrintable(cli.err()));
    QCOMPARE(cli.out(), QString());
    QVERIFY(!QFile::exists(cli.settingsPath()));
}

void TestCliNoDisplay::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // DISPLAY, where set
    QTest::addColumn<QString>("reason");
    const QString none = QStringLiteral("brak ekranu (nie ustawiono DISPLAY ani WAYLAND_DISPLAY)");
    // A null display leaves DISPLAY out of the environment; see the check in
    // windowWithoutDisplay().
    QTest::newRow("no arguments") << QStringList{} << QString() << none;
    QTest::newRow("-style") << QStringList{"-style", "fusion"} << QString() << none;
    QTest::newRow("-platform xcb") << QStringList{"-platform", "xcb"} << QString()
                                   << QStringLiteral("brak ekranu dla platformy xcb (nie ustawiono DISPLAY ani "
                                                     "WAYLAND_DISPLAY)");
    // A display named that nobody serves: Qt itself finds out.
    QTest::newRow("DISPLAY nobody serves") << QStringList{} << QStringLiteral(":93")
                                           << QStringLiteral("Qt nie połączył się z ekranem");
}

void TestCliNoDisplay::windowWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    if (!display.isEmpty()) {
        // processEnvironment() returns a copy, so the changed environment must be set back, and
        // before run(), since a process takes its environment when it starts.
        QProcessEnvironment environment = cli.process().processEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        cli.process().setProcessEnvironment(environment);
    }
    QCOMPARE(cli.run(arguments), 10);
    // The closing ".\n" pins the end of the reason, and the colon its start. The general reason
    // therefore cannot pass for the xcb one, which names the platform between "brak ekranu" and
    // the bracket.
    QVERIFY2(cli.err().contains(QStringLiteral("norvane: nie można pokazać okna programu: %1.\n").arg(reason)),
             qPrintable(cli.err()));
    QVERIFY2(cli.err().contains(QStringLiteral("Bez okna pliki z urządzenia odbiera polecenie \"norvane read\", a "
                                               "wysyła do niego \"norvane write\" (zobacz: norvane --help).")),
             qPrintable(cli.err()));
}

void TestCliNoDisplay::windowOptionsOpenTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("-platform") << QStringList{"-platform", "offscreen"};
    QTest::newRow("--platform, -style=") << QStringList{"--platform", "offscreen", "-style=fusion"};
    QTest::newRow("-platform, -style") << QStringList{"-platform", "offscreen", "-style", "fusion"};
    // The display nobody serves makes the window fail in windowWithoutDisplay(); here the
    // offscreen platform needs no display, so the same name must do no harm.
    QTest::newRow("-display given") << QStringList{"-platform", "offscreen", "-display", ":93"};
}

// The window runs (it ends only when closed); the test ends it.
void TestCliNoDisplay::windowOptionsOpenTheWindow()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NorvaneCommand cli(folder.path());
    QVERIFY(cli.valid());
    cli.start(arguments);
    // Success here is a timeout: waitForFinished() must return false after 1.5 s, which each row
    // spends in full. The wait also gives start-up its time to write the settings file checked
    // next, so a shorter one could fail that check.
    QVERIFY2(!cli.waitForFinished(1500), qPrintable(cli.err()));
    // The window's start-up made its settings file.
    QVERIFY(QFile::exists(cli.settingsPath()));
}

QTEST_MAIN(TestCliNoDisplay)
#include "tst_cli_no_display.moc"
