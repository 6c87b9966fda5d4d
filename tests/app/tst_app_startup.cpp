// Start-up: the settings file is created or loaded, the serial settings reach
// the port, and the main window opens idle; a bad value costs only itself,
// and a file that is not read is never written.
#include "tests/support/DevicePty.h"
#include "ModalAnswerer.h"
#include "OperatorKeys.h"
#include "ProgramUnderTest.h"
#include "app/CenterOnDesktop.h"
#include "tests/support/PortSettingsTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace norvane;
using namespace norvane::test;

namespace {

void VerifyStandardErrorBox(const SeenModal& box, const QString& text)
{
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

enum class Refused { Oversized, LinkToDevZero, Fifo, Folder };

} // namespace

Q_DECLARE_METATYPE(Refused)

class StartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstStartCreatesTheDefaults();
    void loadsTheSettingsFile_data();
    void loadsTheSettingsFile();
    void badValueCostsOnlyThatValue_data();
    void badValueCostsOnlyThatValue();
    void portDialogChoiceReplacesBadValue();
    void refusedSettingsFile_data();
    void refusedSettingsFile();
    void rootFolderSurvivesRestart();
    void firstFocusAndTabOrder();
    void strayKeyAfterStartUpStartsNothing_data();
    void strayKeyAfterStartUpStartsNothing();
    void mainWindowCentredAtItsFirstShowing();
    void startUpBoxAtTheCentre();
};

void StartUp::initTestCase()
{
    SetUpApplicationAsProgram();
}

void StartUp::cleanup()
{
    // Whatever a test left at the settings file's place: a file, a link, a
    // FIFO or a folder.
    QFile::remove(SettingsPath());
    QDir(SettingsPath()).removeRecursively();
}

void StartUp::firstStartCreatesTheDefaults()
{
    RemoveSettings();
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    const QString exeDir = QCoreApplication::applicationDirPath();
    QCOMPARE(SettingsLines(), QStringList({
        "[Com]", "PortNo=1", "BaudRate=19200", "DataBits=8", "Parity=E", "StopBits=1",
        "[Settings]", "DefaultDir=" + exeDir + "/"}));
    QCOMPARE(mainWindow.workingFolderEdit()->text(), exeDir);
    QCOMPARE(mainWindow.portSettings(), (PortSettings{1, 19200, 8, 1, "E"}));

    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM1"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 19200);
    QCOMPARE(mainWindow.serialLine().dataBits(), QSerialPort::Data8);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::EvenParity);
    QCOMPARE(mainWindow.serialLine().stopBits(), QSerialPort::OneStop);

    NORVANE_CHECK(VerifyIdle(mainWindow));
    QVERIFY(mainWindow.statusLog()->currentRow() < 0);
    QVERIFY(!mainWindow.engine().writeMode());
    QVERIFY(mainWindow.engine().recordLogging());
    QCOMPARE(mainWindow.windowTitle(), QStringLiteral("Quillmark Norvane"));
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::loadsTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<PortSettings>("settings");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<int>("baudrate");
    QTest::addColumn<QSerialPort::DataBits>("databits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopbits");

    QTest::newRow("every value known")
        << QByteArray("[Com]\nPortNo=3\nBaudRate=9600\nDataBits=7\nParity=O\nStopBits=2\n"
                      "[Settings]\nDefaultDir=/srv/kasa/\n")
        << PortSettings{3, 9600, 7, 2, "O"} << "/srv/kasa" << "COM3" << 9600 << QSerialPort::Data7
        << QSerialPort::OddParity << QSerialPort::TwoStop;
    QTest::newRow("names in another case, blanks and quotes")
        << QByteArray("[COM]\nportno = 2\nBAUDRATE=\"2400\"\nDataBits=8\nParity=N\nStopBits=1\n"
                      "[settings]\ndefaultdir=/srv/dane\n")
        << PortSettings{2, 2400, 8, 1, "N"} << "/srv/dane" << "COM2" << 2400 << QSerialPort::Data8
        << QSerialPort::NoParity << QSerialPort::OneStop;
    QTest::newRow("two trailing separators lose one")
        << QByteArray("[Com]\nPortNo=1\n[Settings]\nDefaultDir=/srv/a//\n")
        << PortSettings{1, 19200, 8, 1, "E"} << "/srv/a/" << "COM1" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("unknown values stay in memory, the port keeps its own")
        << QByteArray("[Com]\nPortNo=12\nBaudRate=57600\nDataBits=6\nParity=e\nStopBits=3\n"
                      "[Settings]\nDefaultDir=/srv\n")
        << PortSettings{12, 57600, 6, 3, "e"} << "/srv" << "COM1" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("the root stays the root")
        << QByteArray("[Com]\nPortNo=1\n[Settings]\nDefaultDir=/\n")
        << PortSettings{1, 19200, 8, 1, "E"} << "/" << "COM1" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("empty working folder stays empty")
        << QByteArray("[Com]\nPortNo=4\n[Settings]\nDefaultDir=\n")
        << PortSettings{4, 19200, 8, 1, "E"} << "" << "COM4" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
}

void StartUp::loadsTheSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(PortSettings, settings);
    QFETCH(QString, workingFolder);
    QFETCH(QString, deviceName);
    QFETCH(int, baudrate);
    QFETCH(QSerialPort::DataBits, databits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopbits);

    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QCOMPARE(mainWindow.portSettings(), settings);
    QCOMPARE(mainWindow.workingFolderEdit()->text(), workingFolder);
    QCOMPARE(mainWindow.serialLine().deviceName(), deviceName);
    QCOMPARE(mainWindow.serialLine().baudRate(), baudrate);
    QCOMPARE(mainWindow.serialLine().dataBits(), databits);
    QCOMPARE(mainWindow.serialLine().parity(), parity);
    QCOMPARE(mainWindow.serialLine().stopBits(), stopbits);
    NORVANE_CHECK(VerifyIdle(mainWindow));
    QCOMPARE(ReadSettings(), file);
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::badValueCostsOnlyThatValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<PortSettings>("settings");
    QTest::addColumn<int>("baudrate");
    QTest::addColumn<QSerialPort::StopBits>("stopbits");

    // Every key away from its default, so that a default taken by mistake shows.
    const auto file = [](const char* port, const char* baud, const char* data, const char* stop) {
        return "[Com]\nPortNo=" + QByteArray(port) + "\nBaudRate=" + baud + "\nDataBits=" + data
            + "\nParity=O\nStopBits=" + stop + "\n[Settings]\nDefaultDir=/srv/kasa\n"
            + "[Ports]\nCOM3=/dev/ttyUSB0\n";
    };
    QTest::newRow("PortNo with a trailing letter")
        << file("3x", "9600", "7", "2") << QStringList{"'3x' is not a valid integer value."}
        << PortSettings{1, 9600, 7, 2, "O"} << 9600 << QSerialPort::TwoStop;
    QTest::newRow("BaudRate abc")
        << file("3", "abc", "7", "2") << QStringList{"'abc' is not a valid integer value."}
        << PortSettings{3, 19200, 7, 2, "O"} << 19200 << QSerialPort::TwoStop;
    QTest::newRow("BaudRate empty")
        << file("3", "", "7", "2") << QStringList{"'' is not a valid integer value."}
        << PortSettings{3, 19200, 7, 2, "O"} << 19200 << QSerialPort::TwoStop;
    QTest::newRow("DataBits as a word")
        << file("3", "9600", "seven", "2") << QStringList{"'seven' is not a valid integer value."}
        << PortSettings{3, 9600, 8, 2, "O"} << 9600 << QSerialPort::TwoStop;
    QTest::newRow("StopBits as a fraction")
        << file("3", "9600", "7", "1.5") << QStringList{"'1.5' is not a valid integer value."}
        << PortSettings{3, 9600, 7, 1, "O"} << 9600 << QSerialPort::OneStop;
    QTest::newRow("two bad values, a box each")
        << file("3", "fast", "7", "two")
        << QStringList{"'fast' is not a valid integer value.", "'two' is not a valid integer value."}
        << PortSettings{3, 19200, 7, 1, "O"} << 19200 << QSerialPort::OneStop;
}

void StartUp::badValueCostsOnlyThatValue()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, messages);
    QFETCH(PortSettings, settings);
    QFETCH(int, baudrate);
    QFETCH(QSerialPort::StopBits, stopbits);

    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    for (int i = 0; i < messages.size(); ++i)
        operatorAtBoxes.ThenBox(QMessageBox::Ok);
    // Even "Anuluj" saves the settings.
    operatorAtBoxes.ThenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QCOMPARE(operatorAtBoxes.Seen().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        NORVANE_CHECK(VerifyStandardErrorBox(operatorAtBoxes.Seen()[i], messages[i]));
    // The rest of the start-up ran: every other value loaded and applied.
    QCOMPARE(mainWindow.portSettings(), settings);
    QCOMPARE(mainWindow.workingFolderEdit()->text(), QStringLiteral("/srv/kasa"));
    QCOMPARE(mainWindow.serialLine().baudRate(), baudrate);
    QCOMPARE(mainWindow.serialLine().dataBits(), settings.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::OddParity);
    QCOMPARE(mainWindow.serialLine().stopBits(), stopbits);
    NORVANE_CHECK(VerifyIdle(mainWindow));
    QCOMPARE(ReadSettings(), file);

    mainWindow.chooseFolderButton()->click();

    // The save kept every other key, and left the bad text for the user to mend.
    QCOMPARE(operatorAtBoxes.Seen().size(), messages.size() + 1);
    QCOMPARE(ReadSettings(), file);
}

void StartUp::portDialogChoiceReplacesBadValue()
{
    DevicePty device;
    QVERIFY(device.isValid());
    const QByteArray file = "[Com]\nPortNo=1\nBaudRate=96OO\nDataBits=7\nParity=O\nStopBits=2\n"
                            "[Settings]\nDefaultDir=/srv/kasa\n[Ports]\nCOM1="
        + device.slavePath().toUtf8() + "\n";
    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    // The default speed the lists show is the operator's choice once confirmed.
    operatorAtBoxes.ThenDialog("OK");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    mainWindow.portButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
    QCOMPARE(ReadSettings(), QByteArray(file).replace("BaudRate=96OO", "BaudRate=19200"));
}

void StartUp::refusedSettingsFile_data()
{
    QTest::addColumn<Refused>("entry");
    QTest::newRow("file over 1 MiB") << Refused::Oversized;
    QTest::newRow("link to /dev/zero") << Refused::LinkToDevZero;
    QTest::newRow("FIFO") << Refused::Fifo;
    QTest::newRow("folder") << Refused::Folder;
}

void StartUp::refusedSettingsFile()
{
#ifdef Q_OS_UNIX
    QFETCH(Refused, entry);
    // Values a load would take if it read the file at all.
    QByteArray content = "[Com]\nPortNo=3\nBaudRate=9600\n[Settings]\nDefaultDir=/srv/kasa\n";
    content += QByteArray(1024 * 1024, ';') + '\n';
    switch (entry) {
    case Refused::Oversized:
        WriteSettings(content);
        break;
    case Refused::LinkToDevZero:
        QVERIFY(QFile::link("/dev/zero", SettingsPath()));
        break;
    case Refused::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(SettingsPath()).constData(), 0644), 0);
        break;
    case Refused::Folder:
        QVERIFY(QDir().mkpath(SettingsPath()));
        break;
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(SettingsPath()).constData(), &before), 0);

    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    operatorAtBoxes.ThenDialog("Anuluj");
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    const SeenModal& box = operatorAtBoxes.Seen()[0];
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.text, "Plik ustawień " + SettingsPath()
                           + " jest za duży lub nie jest zwykłym plikiem; przyjęto ustawienia "
                             "domyślne.\nDo końca pracy programu ustawienia nie będą w nim "
                             "zapisywane.");
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(mainWindow.portSettings(), (PortSettings{1, 19200, 8, 1, "E"}));
    QCOMPARE(mainWindow.workingFolderEdit()->text(), QCoreApplication::applicationDirPath());
    NORVANE_CHECK(VerifyIdle(mainWindow));

    // A save of this run is refused, even once the file has become one that
    // could be read: it would put these defaults over the user's settings.
    if (entry == Refused::Oversized)
        WriteSettings(content.left(content.indexOf(';')));
    mainWindow.chooseFolderButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 3);
    NORVANE_CHECK(VerifyStandardErrorBox(operatorAtBoxes.Seen()[2],
                                         "Unable to write to " + SettingsPath() + "."));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(SettingsPath()).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (entry == Refused::Oversized)
        QCOMPARE(ReadSettings(), content.left(content.indexOf(';')));
#else
    QSKIP("Needs links and FIFOs");
#endif
}

void StartUp::rootFolderSurvivesRestart()
{
    WriteSettings(StandardSettings(QDir::tempPath()));
    {
        ModalAnswerer operatorAtBoxes;
        operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
            auto* folders = static_cast<FolderDialog*>(dialog);
            folders->folderTree()->setCurrentIndex(folders->folderModel()->index("/"));
            return folders->selectedPath() == "/";
        });
        ProgramUnderTest program;
        program.mainWindow.chooseFolderButton()->click();
        QCOMPARE(operatorAtBoxes.Seen().size(), 1);
        QCOMPARE(program.mainWindow.workingFolderEdit()->text(), QStringLiteral("/"));
    }

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QCOMPARE(program.mainWindow.workingFolderEdit()->text(), QStringLiteral("/"));
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::firstFocusAndTabOrder()
{
    WriteSettings(StandardSettings(QDir::tempPath()));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    // The toolbar comes first in the tab order, but its buttons take no focus.
    const QList<QWidget*> chain{mainWindow.workingFolderEdit(), mainWindow.statusLog(), mainWindow.recordLog(), mainWindow.chooseFolderButton(),
                                mainWindow.workingFolderEdit()};
    QCOMPARE(FocusWalk(&mainWindow, 4), chain);
    QCOMPARE(FocusWalk(&mainWindow, 4, true), QList<QWidget*>(chain.rbegin(), chain.rend()));
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::strayKeyAfterStartUpStartsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

void StartUp::strayKeyAfterStartUpStartsNothing()
{
    QFETCH(int, key);

    // A port that opens: a session could start.
    DevicePty device;
    QVERIFY(device.isValid());
    WriteSettings(StandardSettings(QDir::tempPath(), {{"COM1", device.slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    PressKey(&mainWindow, Qt::Key(key));

    QCOMPARE(QApplication::focusWidget(), mainWindow.workingFolderEdit());
    NORVANE_CHECK(VerifyIdle(mainWindow));
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::mainWindowCentredAtItsFirstShowing()
{
    WriteSettings(StandardSettings(QDir::tempPath()));
    ModalAnswerer operatorAtBoxes;
    // As the entry point does it: the windows exist, the main window is placed
    // and shown.
    MainWindow mainWindow;
    FolderDialog folderDialog(&mainWindow);
    PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);
    centerOnDesktop(&mainWindow);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    QVERIFY2(OffCentre(&mainWindow) <= 1, qPrintable(QString("off centre by %1 px").arg(OffCentre(&mainWindow))));
    mainWindow.close();
}

void StartUp::startUpBoxAtTheCentre()
{
    // Start-up shows the box before the main window.
    WriteSettings("[Com]\nBaudRate=fast\n[Settings]\nDefaultDir=/srv\n");
    ModalAnswerer operatorAtBoxes;
    int offCentre = -1;
    bool ownerShown = true;
    operatorAtBoxes.Then([&](QWidget* modal) {
        offCentre = OffCentre(modal);
        ownerShown = modal->parentWidget()->isVisible();
        static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        return true;
    });
    ProgramUnderTest program;

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(operatorAtBoxes.Seen()[0].text, QStringLiteral("'fast' is not a valid integer value."));
    QVERIFY(!ownerShown);
    QVERIFY2(offCentre <= 1, qPrintable(QString("off centre by %1 px").arg(offCentre)));
}

QTEST_MAIN(StartUp)
#include "tst_app_startup.moc"
