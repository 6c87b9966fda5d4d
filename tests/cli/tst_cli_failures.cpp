// Every way `norvane read` and `norvane write` can fail, each with its own
// exit status and a message that says why: the command line, the port, the
// working folder, a device that falls silent or goes away, a data file that
// cannot be stored, an idle line and Ctrl-C. kestro.ini stays as it was, and
// what is refused before the port opens never opens the device.
#include "CommandFixture.h"
#include "OpenWatch.h"
#include "session/NextStepTexts.h"

#include "tests/support/DeviceMessages.h"
#include "tests/support/DeviceSimulator.h"
#include "tests/support/FolderContents.h"
#include "tests/support/DevicePty.h"
#include "tools/norvane-device/FileGenerator.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QSerialPort>
#include <QTest>

#include <algorithm>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using norvane::device::generateFiles;
using norvane::SessionEndKind;
using norvane::commandNextStep;
using norvane::test::DevicePty;

namespace {

enum class Scene {
    Plain,        // nothing in the way
    OldData,      // the working folder holds a data file of an earlier read
    PortHeld,     // another program has the port open
    ReadOnlyFolder,
};

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestCliFailures : public CommandFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void refused_data();
    void refused();
    void twoBadOptions_data();
    void twoBadOptions();
    void qtTextsFromItsTranslation_data();
    void qtTextsFromItsTranslation();
    void workingFolderNameNotUtf8_data();
    void workingFolderNameNotUtf8();
    void interruptedWhileWaitingForTheDevice();
    void deviceFallsSilentInTheMiddleOfAFile();
    void deviceGoesAwayInTheMiddleOfAFile();
    void dataFileCannotBeStored();
    void idleInTheMiddleOfAWriteSession();
    void idleSessionUnderWatch();

private:
    std::unique_ptr<DevicePty> m_pty; // a line no device talks on
    QByteArray m_settings;
};

void TestCliFailures::init()
{
    CommandFixture::init();
    if (QTest::currentTestFailed())
        return;
    m_pty = std::make_unique<DevicePty>();
    QVERIFY(m_pty->isValid());
    m_cli->writeSettings(QStringLiteral("[Com]\nPortNo=1\nBaudRate=38400\n[Settings]\nDefaultDir=%1\n"
                                        "[Ports]\nCOM1=%2\nCOM3=/nonexistent/ttyACM3\n")
                             .arg(working(), side("line")));
    m_settings = m_cli->settings();
}

void TestCliFailures::cleanup()
{
    m_pty.reset();
    QCOMPARE(m_cli->settings(), m_settings);
    CommandFixture::cleanup();
}

void TestCliFailures::refused_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<QStringList>("arguments"); // {pty}, {working} and {file} stand for the fixture's
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("portOpened");

    const QStringList read{"read", "--port", "{pty}", "--dir", "{working}"};
    const QStringList write{"write", "--port", "{pty}", "--dir", "{working}"};
    QTest::newRow("unknown command") << Scene::Plain << QStringList{"reed"} << 2
                                     << "nieznane polecenie \"reed\"" << false;
    QTest::newRow("unknown option") << Scene::Plain << read + QStringList{"--bogus"} << 2
                                    << "nieznana opcja \"--bogus\"" << false;
    QTest::newRow("missing value") << Scene::Plain << read + QStringList{"--baud"} << 2
                                   << "Brak wartości po \"--baud\"" << false;
    QTest::newRow("speed the port does not take") << Scene::Plain << read + QStringList{"--baud", "57600"} << 2
                                                  << "--baud 57600: port szeregowy nie przyjmuje" << false;
    QTest::newRow("parity the port does not take") << Scene::Plain << read + QStringList{"--parity", "x"} << 2
                                                   << "--parity X: port szeregowy nie przyjmuje" << false;
    QTest::newRow("overwrite for a write") << Scene::Plain << write + QStringList{"--overwrite"} << 2
                                           << "--overwrite dotyczy tylko polecenia read" << false;
    QTest::newRow("idle time-out of no seconds") << Scene::Plain << read + QStringList{"--idle-timeout", "0"} << 2
                                                 << "--idle-timeout 0: podaj liczbę sekund" << false;

    QTest::newRow("no device at the path")
        << Scene::Plain << QStringList{"read", "--port", "/nonexistent/ttyUSB9", "--dir", "{working}"} << 3
        << "Nie można otworzyć portu /nonexistent/ttyUSB9: Nie ma urządzenia /nonexistent/ttyUSB9." << false;
    // A bare name is a device in /dev, and the line says so.
    QTest::newRow("no device of a bare name")
        << Scene::Plain << QStringList{"read", "--port", "ttyNORVANE9", "--dir", "{working}"} << 3
        << "Nie można otworzyć portu ttyNORVANE9: Nie ma urządzenia /dev/ttyNORVANE9 (ttyNORVANE9)." << false;
    QTest::newRow("a device that is no terminal")
        << Scene::Plain << QStringList{"read", "--port", "/dev/null", "--dir", "{working}"} << 3
        << "Nie można otworzyć /dev/null: to nie jest terminal." << false;
    QTest::newRow("no device behind the COM number")
        << Scene::Plain << QStringList{"read", "--port", "com3", "--dir", "{working}"} << 3
        << "Nie można otworzyć portu COM3: Nie ma urządzenia /nonexistent/ttyACM3 (COM3)." << false;
    QTest::newRow("not a device")
        << Scene::Plain << QStringList{"read", "--port", "{file}", "--dir", "{working}"} << 3
        << "nie jest urządzeniem szeregowym, lecz zwykłym plikiem" << false;
    QTest::newRow("port held by another program")
        << Scene::PortHeld << read << 3
        << QStringLiteral("jest zajęty przez proces %1 (").arg(QCoreApplication::applicationPid())
        << true;

    // Every problem a folder can have is the session library's rule
    // (tests/session); here the command refuses one for each direction.
    QTest::newRow("working folder missing")
        << Scene::Plain << QStringList{"read", "--port", "{pty}", "--dir", "/nonexistent/folder"} << 4
        << "folder roboczy \"/nonexistent/folder\" nie istnieje" << false;
    QTest::newRow("working folder a file")
        << Scene::Plain << QStringList{"write", "--port", "{pty}", "--dir", "{file}"} << 4 << "nie jest folderem"
        << false;
    QTest::newRow("read-only working folder") << Scene::ReadOnlyFolder << read << 4 << "nie pozwala na zapis" << false;
    QTest::newRow("old data files") << Scene::OldData << read << 4
                                    << "Znaleziono stare pliki z danymi we wskazanym folderze" << false;

    // A write only reads the folder: old data files are what it serves.
    QTest::newRow("old data files, write") << Scene::OldData << write + QStringList{"--idle-timeout", "0.3"} << 6
                                           << "Przez 0.3 s nie przeszedł przez linię żaden bajt." << true;
    QTest::newRow("old data files, read with --overwrite")
        << Scene::OldData << read + QStringList{"--overwrite", "--idle-timeout", "0.3"} << 6
        << "Przez 0.3 s nie przeszedł przez linię żaden bajt." << true;
    QTest::newRow("idle line") << Scene::Plain << read + QStringList{"-q", "--idle-timeout", "0.3"} << 6
                               << "Przez 0.3 s nie przeszedł przez linię żaden bajt." << true;
}

void TestCliFailures::refused()
{
    QFETCH(Scene, scene);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, portOpened);

    const QString file = side("not-a-device");
    {
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly) && plain.write("text") == 4);
    }
    QSerialPort holder;
    switch (scene) {
    case Scene::Plain:
        break;
    case Scene::OldData: {
        QFile old(QDir(working()).filePath("1A370B05.01"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        break;
    }
    case Scene::PortHeld:
        holder.setPortName(m_pty->slavePath());
        QVERIFY(holder.open(QIODevice::ReadWrite));
        break;
    case Scene::ReadOnlyFolder:
        if (::geteuid() == 0)
            QSKIP("root may write to any folder");
        QVERIFY(QFile::setPermissions(working(), QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
    arguments.replaceInStrings("{pty}", m_pty->slavePath());
    arguments.replaceInStrings("{working}", working());
    arguments.replaceInStrings("{file}", file);
    const QMap<QString, QByteArray> before = folderContents(working());

    OpenWatch opens(m_pty->slavePath());
    QVERIFY(opens.valid());
    const int opensBefore = opens.opens();
    QCOMPARE(m_cli->run(arguments, 10000), status);
    // The line says it after the command's name, as every error line does.
    const QString command = arguments.first();
    const QString prefix = QStringList{"read", "write"}.contains(command) ? "norvane " + command + ": " : "norvane: ";
    const QStringList lines = m_cli->err().split('\n');
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.contains(message); });
    QVERIFY2(line != lines.cend(), m_cli->transcript());
    QVERIFY2(line->startsWith(prefix), qPrintable(*line));
    if (!portOpened)
        QCOMPARE(opens.opens(), opensBefore);
    // Nothing has reached the folder, and a summary comes only after a session could start.
    QCOMPARE(folderContents(working()), before);
    QCOMPARE(m_cli->summary().isEmpty(), status < 5);
    if (scene == Scene::ReadOnlyFolder)
        QFile::setPermissions(working(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestCliFailures::qtTextsFromItsTranslation_data()
{
    QTest::addColumn<bool>("qtFolderHidden"); // qt.conf beside the program leads Qt's folder nowhere
    QTest::addColumn<bool>("besideProgram");  // translations/qtbase_pl.qm beside the program
    QTest::addColumn<QString>("line");
    const QString polish = QStringLiteral("norvane read: Brak wartości po \"--baud\". Zobacz: norvane --help");
    QTest::newRow("Qt's translations folder") << false << false << polish;
    // As the program ships on Windows.
    QTest::newRow("beside the program") << true << true << polish;
    QTest::newRow("no translation anywhere")
        << true << false << "norvane read: Missing value after '--baud'. Zobacz: norvane --help";
}

// Qt's own texts, such as its command line parser's, come from Qt's Polish
// translation: the one beside the program where it is there, else Qt's own.
void TestCliFailures::qtTextsFromItsTranslation()
{
    QFETCH(bool, qtFolderHidden);
    QFETCH(bool, besideProgram);
    QFETCH(QString, line);
    const QDir programFolder = QFileInfo(m_cli->executable()).dir();
    if (qtFolderHidden) {
        QFile qtConf(programFolder.filePath("qt.conf"));
        QVERIFY(qtConf.open(QIODevice::WriteOnly));
        qtConf.write("[Paths]\nTranslations=/nonexistent/translations\n");
    }
    if (besideProgram) {
        QVERIFY(programFolder.mkdir("translations"));
        QVERIFY(QFile::copy(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_pl.qm",
                            programFolder.filePath("translations/qtbase_pl.qm")));
    }

    QCOMPARE(m_cli->run({"read", "--baud"}), 2);
    QVERIFY2(m_cli->err().split('\n').contains(line), m_cli->transcript());
}

void TestCliFailures::twoBadOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<QString>("notReported");

    // Found while the options are read, and found when the port takes them.
    QTest::newRow("two unknown options") << QStringList{"--bogus", "--other"} << "nieznana opcja \"--bogus\"."
                                         << "--other";
    QTest::newRow("two numbers that are not") << QStringList{"--baud", "fast", "--data-bits", "many"}
                                              << "--baud fast: to nie jest liczba całkowita." << "--data-bits";
    QTest::newRow("a bad number after an unknown option") << QStringList{"--stop-bits", "x", "--bogus"}
                                                          << "nieznana opcja \"--bogus\"." << "--stop-bits";
    QTest::newRow("two values the port does not take")
        << QStringList{"--baud", "57600", "--parity", "x"} << "--baud 57600: port szeregowy nie przyjmuje"
        << "--parity";
    QTest::newRow("a bad time-out after a value the port does not take")
        << QStringList{"--data-bits", "9", "--idle-timeout", "0"} << "--idle-timeout 0: podaj liczbę sekund"
        << "--data-bits";
}

// The command names one mistake, the first it meets, and stops there: no
// second message, no port opened, no session logged.
void TestCliFailures::twoBadOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reported);
    QFETCH(QString, notReported);

    OpenWatch opens(m_pty->slavePath());
    QVERIFY(opens.valid());
    const int opensBefore = opens.opens();
    QCOMPARE(m_cli->run(QStringList{"read", "--port", m_pty->slavePath()} + options, 10000), 2);
    QVERIFY2(m_cli->err().contains(reported), m_cli->transcript());
    QVERIFY2(!m_cli->err().contains(notReported), m_cli->transcript());
    QCOMPARE(m_cli->err().trimmed().count(QLatin1Char('\n')), 0);
    QCOMPARE(opens.opens(), opensBefore);
    QVERIFY(m_cli->summary().isEmpty());
    QVERIFY2(!m_cli->sessionLog().contains("session-start"), qPrintable(m_cli->sessionLog()));
}

void TestCliFailures::workingFolderNameNotUtf8_data()
{
    QTest::addColumn<bool>("fromDirOption");
    QTest::newRow("--dir") << true;
    QTest::newRow("DefaultDir") << false;
}

// A folder named in bytes that are not UTF-8, on the command line or in
// kestro.ini, is refused with that reason, as the window refuses it.
void TestCliFailures::workingFolderNameNotUtf8()
{
    QFETCH(bool, fromDirOption);
    const QByteArray folder = QFile::encodeName(working()) + "/kasa-\xb3\xf3" "d\xbc";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    if (!fromDirOption) {
        QByteArray settings = m_settings;
        settings.replace("DefaultDir=" + QFile::encodeName(working()), "DefaultDir=" + folder);
        QFile file(m_cli->settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(settings) == settings.size());
        file.close();
        m_settings = settings;
    }
    OpenWatch opens(m_pty->slavePath());
    QVERIFY(opens.valid());
    const int opensBefore = opens.opens();

    const QString format = printfFormat(folder);
    const QString command = fromDirOption ? QStringLiteral("exec \"$0\" read --port \"$1\" --dir \"$(printf \"$2\")\"")
                                          : QStringLiteral("exec \"$0\" read --port \"$1\"");
    m_cli->process().start("/bin/sh", {"-c", command, m_cli->executable(), m_pty->slavePath(), format});
    QVERIFY(m_cli->waitForFinished(10000));

    QCOMPARE(m_cli->status(), 4);
    QVERIFY2(m_cli->err().contains("ma nazwę, która nie jest poprawnym tekstem UTF-8; program nie może użyć takiego folderu"),
             m_cli->transcript());
    QCOMPARE(opens.opens(), opensBefore);
}

void TestCliFailures::interruptedWhileWaitingForTheDevice()
{
    m_cli->start({"read", "--port", m_pty->slavePath()});
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->process().state() == QProcess::NotRunning
                                          || m_cli->err().contains("Ctrl-C przerywa."); }, 10000),
             m_cli->transcript());
    m_cli->interrupt();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 7);
    QCOMPARE(m_cli->summary().value("sessions"), QStringLiteral("0"));
    QCOMPARE(m_cli->sessionEvents().value(m_cli->sessionEvents().size() - 1), QStringLiteral("session-end by=interrupt"));
}

void TestCliFailures::deviceFallsSilentInTheMiddleOfAFile()
{
    // Frame 2 of seed 6 is not the last of its file: the program's time-out
    // runs when the device falls silent after it, some eleven seconds.
    const QString first = generateFiles(1, 6).first().fileName();
    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", "2", "--seed", "6", "--silent-after", "2", "--out", side("expected"),
                                "--line", "usb", "--baud", "38400"}),
             device.transcript());
    QCOMPARE(m_cli->run({"read"}, 30000), 5);
    QVERIFY2(device.waitForEnd(60000), "the simulator did not end");
    // The program closes its port after its EOT; the device saw the time-out run as it should.
    QVERIFY2(device.status() == 0, device.transcript());
    QCOMPARE(device.summary().value("timeout_naks"), QStringLiteral("10"));
    QCOMPARE(device.summary().value("timeout_eot"), QStringLiteral("1"));
    QCOMPARE(device.summary().value("timeout_after_eot"), QStringLiteral("0"));
    // Each NAK is told as it goes, then the time-out, the file it cut and,
    // last, what to do next.
    QStringList retries;
    for (int retry = 1; retry <= 10; ++retry)
        retries << QStringLiteral("Czekam na urządzenie: próba %1 z 10").arg(retry);
    const QStringList lines = m_cli->errLines();
    const qsizetype timeOut = lines.indexOf(QStringLiteral("TIMEOUT! KONIEC TRANSMISJI"));
    QVERIFY2(timeOut >= retries.size(), m_cli->transcript());
    QCOMPARE(lines.mid(timeOut - retries.size(), retries.size()), retries);
    QVERIFY2(lines.mid(timeOut).contains(QStringLiteral("Niekompletny plik %1 – zapisano jako %1.partial").arg(first)),
             m_cli->transcript());
    QCOMPARE(lines.constLast(), commandNextStep(SessionEndKind::TimedOut, false, false));
    QCOMPARE(m_cli->summary().value("incomplete"), QStringLiteral("1"));
    QMap<QString, QByteArray> expected = folderContents(side("expected"));
    expected.insert(first + ".partial", expected.take(first));
    QCOMPARE(folderContents(working()), expected);
}

void TestCliFailures::deviceGoesAwayInTheMiddleOfAFile()
{
    const auto set = generateFiles(3, 3);
    QVERIFY(set.first().messages.size() >= 3);
    const QString partial = QDir(working()).filePath(set.first().fileName() + ".partial");
    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", "3", "--seed", "3", "--line", "usb", "--baud", "9600"}),
             device.transcript());
    m_cli->start({"read"});
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo(partial).size() > 0; }, 20000), m_cli->transcript());
    // As an adapter pulled out: the line is gone at once.
    device.process().kill();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 3);
    QVERIFY2(m_cli->err().contains("Utracono połączenie z portem szeregowym."), m_cli->transcript());
    QCOMPARE(m_cli->errLines().constLast(), commandNextStep(SessionEndKind::LineLost, false, false));
    QVERIFY(QFileInfo(partial).size() > 0);
    QCOMPARE(m_cli->summary().value("incomplete"), QStringLiteral("1"));
    QVERIFY2(m_cli->sessionLog().contains("line-lost"), qPrintable(m_cli->sessionLog()));
}

void TestCliFailures::dataFileCannotBeStored()
{
    // Where the first file's partial copy must go, a folder stands.
    const QString first = generateFiles(1, 8).first().fileName();
    QVERIFY(QDir(working()).mkdir(first + ".partial"));
    DeviceSimulator device;
    QVERIFY2(device.startOnPty(side("line"), "save",
                               {"--generate", "2", "--seed", "8", "--line", "usb", "--baud", "38400",
                                "--answer-timeout", "3000"}),
             device.transcript());
    QCOMPARE(m_cli->run({"read"}, 20000), 1);
    QVERIFY2(m_cli->err().contains(QStringLiteral("norvane read: Nie można utworzyć pliku \"%1.partial\". Plik już istnieje.")
                                       .arg(QDir(working()).filePath(first))),
             m_cli->transcript());
    QVERIFY2(m_cli->err().contains(QStringLiteral("Niekompletny plik %1 – nic nie zapisano").arg(first)),
             m_cli->transcript());
    QCOMPARE(m_cli->errLines().constLast(), commandNextStep(SessionEndKind::DataFileFailed, false, false));
    QCOMPARE(m_cli->summary().value("incomplete"), QStringLiteral("1"));
    QCOMPARE(m_cli->sessionEvents().value(m_cli->sessionEvents().size() - 1), QStringLiteral("session-end by=error"));
    QVERIFY2(device.waitForEnd(60000), "the simulator did not end");
}

void TestCliFailures::idleInTheMiddleOfAWriteSession()
{
    // The device wakes the program up and then says nothing more: a write
    // session has no time-out of its own.
    m_cli->start({"write", "--port", m_pty->slavePath(), "--idle-timeout", "0.5"});
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->err().contains("Ctrl-C przerywa."); }, 10000), m_cli->transcript());
    m_pty->write(norvane::test::wakeUp());
    QCOMPARE(m_pty->read(1), QByteArray(1, '\x06'));
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 6);
    QCOMPARE(m_cli->summary().value("sessions"), QStringLiteral("1"));
    QCOMPARE(m_cli->sessionEvents().value(m_cli->sessionEvents().size() - 1), QStringLiteral("session-end by=idle-timeout"));
}

// With --watch an idle line ends only a session that has begun, as Reset
// does, and the command serves the next one; before a session the device may
// take as long as it likes.
void TestCliFailures::idleSessionUnderWatch()
{
    const QString idleLine = QStringLiteral("Przez 0.3 s nie przeszedł przez linię żaden bajt.");
    m_cli->start({"write", "--watch", "--port", m_pty->slavePath(), "--idle-timeout", "0.3"});
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->err().contains(QStringLiteral("aż do Ctrl-C.")); }, 10000),
             m_cli->transcript());
    // Several idle times without a session.
    QTest::qWait(1200);
    QCOMPARE(m_cli->process().state(), QProcess::Running);
    QVERIFY2(!m_cli->err().contains(idleLine), m_cli->transcript());

    m_pty->write(norvane::test::wakeUp());
    QCOMPARE(m_pty->read(1), QByteArray(1, '\x06'));
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->sessionLog().contains("session-end by=idle-timeout"); }, 10000),
             qPrintable(m_cli->sessionLog()));
    QVERIFY2(m_cli->err().count(idleLine) == 1, m_cli->transcript());
    QCOMPARE(m_cli->process().state(), QProcess::Running);

    // The next session is served as the first was.
    QVERIFY2(QTest::qWaitFor([&] { return m_cli->sessionLog().count("session-start") == 2; }, 10000),
             qPrintable(m_cli->sessionLog()));
    m_pty->write(norvane::test::wakeUp());
    QCOMPARE(m_pty->read(1), QByteArray(1, '\x06'));
    m_cli->interrupt();
    QVERIFY(m_cli->waitForFinished(10000));
    QCOMPARE(m_cli->status(), 7);
    QCOMPARE(m_cli->summary().value("sessions"), QStringLiteral("2"));
    QCOMPARE(m_cli->sessionEvents().value(m_cli->sessionEvents().size() - 1), QStringLiteral("session-end by=interrupt"));
}

QTEST_MAIN(TestCliFailures)
#include "tst_cli_failures.moc"
