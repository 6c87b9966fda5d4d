// Start-up: the settings file is created or loaded, the serial settings reach
// the port, and the main window opens idle; a bad value costs only itself,
// and a file that is not read is never written.
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"
#include "app/CenterOnDesktop.h"
#include "tests/support/PortSettingsTesting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIcon>
#include <QImage>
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

// What the serial line is set to: the device and the line format.
struct Line {
    QString deviceName;
    int baudRate;
    QSerialPort::DataBits dataBits;
    QSerialPort::Parity parity;
    QSerialPort::StopBits stopBits;
};
// COM1 at 19200 8E1, where the file gives nothing the line takes.
const Line DefaultLine{"COM1", 19200, QSerialPort::Data8, QSerialPort::EvenParity, QSerialPort::OneStop};

// A failed QCOMPARE returns from this function alone and the calling test would run on, which is
// why the tests call it inside NORVANE_CHECK.
void verifyLine(const SerialLine& actual, const Line& expected)
{
    QCOMPARE(actual.deviceName(), expected.deviceName);
    QCOMPARE(actual.baudRate(), expected.baudRate);
    QCOMPARE(actual.dataBits(), expected.dataBits);
    QCOMPARE(actual.parity(), expected.parity);
    QCOMPARE(actual.stopBits(), expected.stopBits);
}

enum class Refused { Oversized, LinkToDevZero, Fifo, Folder };

} // namespace

// addColumn and QFETCH carry these types in a QVariant, which needs them declared as metatypes.
// The macro specialises a Qt template, so it stands at global scope, after the unnamed namespace
// is closed.
Q_DECLARE_METATYPE(Line)
Q_DECLARE_METATYPE(Refused)

class StartUp : public ProgramFixture {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared. A slot whose name ends in _data is
    // not a test: it fills the table for the test of the same name, which then runs once per row.
    void firstStartCreatesTheDefaults();
    void loadsTheSettingsFile_data();
    void loadsTheSettingsFile();
    void badValueCostsOnlyThatValue_data();
    void badValueCostsOnlyThatValue();
    void portDialogChoiceReplacesBadValue();
    void refusedSettingsFile_data();
    void refusedSettingsFile();
    void rootFolderSurvivesRestart();
    void settingsFileCannotBeCreated();
    void firstFocusAndTabOrder();
    void strayKeyAfterStartUpStartsNothing_data();
    void strayKeyAfterStartUpStartsNothing();
    void mainWindowCentredAtItsFirstShowing();
    void windowIconDrawnAtEverySize();
    void startUpBoxAtTheCentre();
};

void StartUp::firstStartCreatesTheDefaults()
{
    removeSettings();
    // The answerer is created before the program, because start-up boxes open while
    // ProgramUnderTest is being constructed. No answer is queued here, and the last check of the
    // test confirms that no box came up.
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    const QString exeDir = QCoreApplication::applicationDirPath();
    // The comparison covers the order of sections and keys as well as their values. The folder is
    // written with a trailing "/", while the edit field checked next shows it without one.
    QCOMPARE(settingsLines(), QStringList({
        "[Com]", "PortNo=1", "BaudRate=19200", "DataBits=8", "Parity=E", "StopBits=1",
        "[Settings]", "DefaultDir=" + exeDir + "/"}));
    QCOMPARE(workingFolderEdit(mainWindow)->text(), exeDir);
    // PortSettings takes the port number, speed, data bits, stop bits and then parity, so the last
    // two are swapped against the file. The outer parentheses keep the commas within the braces
    // from splitting the macro's arguments.
    QCOMPARE(mainWindow.settings().portSettings(), (PortSettings{1, 19200, 8, 1, "E"}));
    NORVANE_CHECK(verifyLine(mainWindow.serialLine(), DefaultLine));

    NORVANE_CHECK(verifyIdle(mainWindow));
    QVERIFY(statusLog(mainWindow)->currentRow() < 0);
    QVERIFY(!engine(mainWindow).writeMode());
    QCOMPARE(mainWindow.windowTitle(), QStringLiteral("Quillmark Norvane"));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

// The settings held in memory and the state of the line are separate columns because they can
// differ: a number may load without trouble and still be one that the port does not take.
void StartUp::loadsTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<PortSettings>("settings");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<Line>("line");

    QTest::newRow("every value known")
        << QByteArray("[Com]\nPortNo=3\nBaudRate=9600\nDataBits=7\nParity=O\nStopBits=2\n"
                      "[Settings]\nDefaultDir=/srv/kasa/\n")
        << PortSettings{3, 9600, 7, 2, "O"} << "/srv/kasa"
        << Line{"COM3", 9600, QSerialPort::Data7, QSerialPort::OddParity, QSerialPort::TwoStop};
    // Section and key names match whatever their case, blanks around "=" are dropped and quotes
    // are stripped, so BAUDRATE="2400" loads as the number 2400.
    QTest::newRow("names in another case, blanks and quotes")
        << QByteArray("[COM]\nportno = 2\nBAUDRATE=\"2400\"\nDataBits=8\nParity=N\nStopBits=1\n"
                      "[settings]\ndefaultdir=/srv/dane\n")
        << PortSettings{2, 2400, 8, 1, "N"} << "/srv/dane"
        << Line{"COM2", 2400, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop};
    // Besides the separator, this row covers absent keys: with PortNo alone in [Com], the speed,
    // data bits, parity and stop bits take their defaults and no box is shown.
    QTest::newRow("two trailing separators lose one")
        << QByteArray("[Com]\nPortNo=1\n[Settings]\nDefaultDir=/srv/a//\n")
        << PortSettings{1, 19200, 8, 1, "E"} << "/srv/a/" << DefaultLine;
    // These numbers parse, so no box appears and memory holds them as written. The line takes none
    // of them: port 12 leaves it at COM1 and 57600 leaves it at 19200.
    QTest::newRow("unknown values stay in memory, the port keeps its own")
        << QByteArray("[Com]\nPortNo=12\nBaudRate=57600\nDataBits=6\nParity=e\nStopBits=3\n"
                      "[Settings]\nDefaultDir=/srv\n")
        << PortSettings{12, 57600, 6, 3, "e"} << "/srv" << DefaultLine;
    // Dropping the trailing separator here would leave an empty text, which the next row shows to
    // be a different setting.
    QTest::newRow("the root stays the root")
        << QByteArray("[Com]\nPortNo=1\n[Settings]\nDefaultDir=/\n")
        << PortSettings{1, 19200, 8, 1, "E"} << "/" << DefaultLine;
    // A key that is present but empty is not the same as no setting: the field stays empty and
    // does not fall back to the program's folder.
    QTest::newRow("empty working folder stays empty")
        << QByteArray("[Com]\nPortNo=4\n[Settings]\nDefaultDir=\n")
        << PortSettings{4, 19200, 8, 1, "E"} << ""
        << Line{"COM4", 19200, QSerialPort::Data8, QSerialPort::EvenParity, QSerialPort::OneStop};
}

void StartUp::loadsTheSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(PortSettings, settings);
    QFETCH(QString, workingFolder);
    QFETCH(Line, line);

    writeSettings(file);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QCOMPARE(mainWindow.settings().portSettings(), settings);
    QCOMPARE(workingFolderEdit(mainWindow)->text(), workingFolder);
    NORVANE_CHECK(verifyLine(mainWindow.serialLine(), line));
    NORVANE_CHECK(verifyIdle(mainWindow));
    // Loading must leave the file as it was, byte for byte. The row with blanks, quotes and
    // unusual case would show up a start-up that writes the settings back in its own format.
    QCOMPARE(readSettings(), file);
    QVERIFY(operatorAtBoxes.seen().isEmpty());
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
        // Parity is O in each row, so the test can expect odd parity throughout. The [Ports] entry
        // is there to show that a later save keeps a section the bad value has nothing to do with.
        return "[Com]\nPortNo=" + QByteArray(port) + "\nBaudRate=" + baud + "\nDataBits=" + data
            + "\nParity=O\nStopBits=" + stop + "\n[Settings]\nDefaultDir=/srv/kasa\n"
            + "[Ports]\nCOM3=/dev/ttyUSB0\n";
    };
    // The leading digit is not salvaged: "3x" gives the default port 1, not 3, while the other
    // values still load from the file.
    QTest::newRow("PortNo with a trailing letter")
        << file("3x", "9600", "7", "2") << QStringList{"'3x' is not a valid integer value."}
        << PortSettings{1, 9600, 7, 2, "O"} << 9600 << QSerialPort::TwoStop;
    QTest::newRow("BaudRate abc")
        << file("3", "abc", "7", "2") << QStringList{"'abc' is not a valid integer value."}
        << PortSettings{3, 19200, 7, 2, "O"} << 19200 << QSerialPort::TwoStop;
    // An empty number counts as a bad value and brings up a box, whereas a missing key takes its
    // default silently.
    QTest::newRow("BaudRate empty")
        << file("3", "", "7", "2") << QStringList{"'' is not a valid integer value."}
        << PortSettings{3, 19200, 7, 2, "O"} << 19200 << QSerialPort::TwoStop;
    QTest::newRow("DataBits as a word")
        << file("3", "9600", "seven", "2") << QStringList{"'seven' is not a valid integer value."}
        << PortSettings{3, 9600, 8, 2, "O"} << 9600 << QSerialPort::TwoStop;
    // The default of 1 is also what cutting off the fraction would give, so here it is the box
    // that proves the text was refused.
    QTest::newRow("StopBits as a fraction")
        << file("3", "9600", "7", "1.5") << QStringList{"'1.5' is not a valid integer value."}
        << PortSettings{3, 9600, 7, 1, "O"} << 9600 << QSerialPort::OneStop;
    // The boxes come in the order of the keys, BaudRate before StopBits, and the messages are
    // compared by position.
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

    writeSettings(file);
    // Answers are used in the order they are queued: one OK for each start-up box, then the dialog
    // answer, which stays unused until the folder button is clicked near the end of the test.
    ModalAnswerer operatorAtBoxes;
    for (int i = 0; i < messages.size(); ++i)
        operatorAtBoxes.thenBox(QMessageBox::Ok);
    // Even "Anuluj" saves the settings.
    operatorAtBoxes.thenDialog("Anuluj");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    // The count is taken before the click, so it shows that the boxes came up during construction
    // and that the dialog answer is still waiting.
    QCOMPARE(operatorAtBoxes.seen().size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[i], "Quillmark Norvane", messages[i]));
    // The rest of the start-up ran: every other value loaded and applied.
    QCOMPARE(mainWindow.settings().portSettings(), settings);
    QCOMPARE(workingFolderEdit(mainWindow)->text(), QStringLiteral("/srv/kasa"));
    QCOMPARE(mainWindow.serialLine().baudRate(), baudrate);
    // The rows hold 7 or 8 data bits and nothing else, so two cases are enough. "seven" falls back
    // to 8 and is expected as Data8.
    QCOMPARE(mainWindow.serialLine().dataBits(), settings.dataBits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::OddParity);
    QCOMPARE(mainWindow.serialLine().stopBits(), stopbits);
    NORVANE_CHECK(verifyIdle(mainWindow));
    // Start-up falls back to the default in memory but does not write it over the bad text in the
    // file.
    QCOMPARE(readSettings(), file);

    chooseFolderButton(mainWindow)->click();

    // The save kept every other key, and left the bad text for the user to mend.
    QCOMPARE(operatorAtBoxes.seen().size(), messages.size() + 1);
    QCOMPARE(readSettings(), file);
}

void StartUp::portDialogChoiceReplacesBadValue()
{
    DevicePty& device = *m_device;
    // The speed ends in two letters O, not zeros, so it fails to parse and start-up shows a box.
    // The [Ports] entry maps COM1 to the pseudo-terminal.
    const QByteArray file = "[Com]\nPortNo=1\nBaudRate=96OO\nDataBits=7\nParity=O\nStopBits=2\n"
                            "[Settings]\nDefaultDir=/srv/kasa\n[Ports]\nCOM1="
        + device.slavePath().toUtf8() + "\n";
    writeSettings(file);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    // The default speed the lists show is the operator's choice once confirmed.
    operatorAtBoxes.thenDialog("OK");
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    portButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    // One line may differ: the confirmed 19200 takes the place of the bad text, and the remaining
    // keys keep theirs. The copy is needed because replace() changes the array it is called on,
    // and file is const.
    QCOMPARE(readSettings(), QByteArray(file).replace("BaudRate=96OO", "BaudRate=19200"));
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
    // The padding of 1,048,576 semicolons alone reaches 1 MiB, so the settings before it push the
    // file over. Those settings contain no semicolon, so cutting at the first one later gives them
    // back as a small, readable file.
    content += QByteArray(1024 * 1024, ';') + '\n';
    switch (entry) {
    case Refused::Oversized:
        writeSettings(content);
        break;
    // /dev/zero reports no size yet never reaches an end, so a check of the size alone would let
    // it through and the read would not finish.
    case Refused::LinkToDevZero:
        QVERIFY(QFile::link("/dev/zero", settingsPath()));
        break;
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a start-up that simply opened it would hang.
    case Refused::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(settingsPath()).constData(), 0644), 0);
        break;
    case Refused::Folder:
        QVERIFY(QDir().mkpath(settingsPath()));
        break;
    }
    // lstat describes the link itself and not its target. The inode and mode are noted before the
    // program starts, so that an entry replaced during the run can be told from the one placed
    // here.
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(settingsPath()).constData(), &before), 0);

    // Three answers are queued in the order they are needed: the warning at start-up, the folder
    // dialog after the click, and the error box for the refused save.
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    operatorAtBoxes.thenDialog("Anuluj");
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyMessageBox(operatorAtBoxes.seen()[0], "Quillmark Norvane",
                                   "Plik ustawień " + settingsPath()
                                       + " jest za duży lub nie jest zwykłym plikiem; przyjęto ustawienia "
                                         "domyślne.\nDo końca pracy programu ustawienia nie będą w nim "
                                         "zapisywane.",
                                   QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok));
    QCOMPARE(mainWindow.settings().portSettings(), (PortSettings{1, 19200, 8, 1, "E"}));
    QCOMPARE(workingFolderEdit(mainWindow)->text(), QCoreApplication::applicationDirPath());
    NORVANE_CHECK(verifyIdle(mainWindow));

    // A save of this run is refused, even once the file has become one that
    // could be read: it would put these defaults over the user's settings.
    if (entry == Refused::Oversized)
        writeSettings(content.left(content.indexOf(';')));
    chooseFolderButton(mainWindow)->click();

    // Entry 0 is the start-up warning and entry 1 the folder dialog, so the refused save is entry
    // 2.
    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[2], "Quillmark Norvane",
                                 "Unable to write to " + settingsPath() + "."));
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(settingsPath()).constData(), &after), 0);
    // An equal inode and mode mean that the entry was neither replaced nor turned into another
    // kind. For the oversized file this also relies on writeSettings() rewriting it in place,
    // since the test itself writes it between the two lstat calls.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    if (entry == Refused::Oversized)
        QCOMPARE(readSettings(), content.left(content.indexOf(';')));
#else
    QSKIP("Needs links and FIFOs");
#endif
}

void StartUp::rootFolderSurvivesRestart()
{
    writeSettings(standardSettings(QDir::tempPath()));
    {
        // The block ends the first run before the second begins, so the second can learn of the
        // root folder from the settings file alone. Locals are destroyed in reverse order, so the
        // program goes before its answerer.
        ModalAnswerer operatorAtBoxes;
        // The callback selects the root in the tree while the dialog is open, and its result tells
        // whether the dialog then reports "/" as the chosen path.
        operatorAtBoxes.thenDialog("OK", [](QDialog* dialog) {
            auto* folders = static_cast<FolderDialog*>(dialog);
            folderTree(folders)->setCurrentIndex(folderModel(folders)->index("/"));
            return folders->selectedPath() == "/";
        });
        ProgramUnderTest program;
        chooseFolderButton(program.mainWindow)->click();
        QCOMPARE(operatorAtBoxes.seen().size(), 1);
        QCOMPARE(workingFolderEdit(program.mainWindow)->text(), QStringLiteral("/"));
    }

    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    QCOMPARE(workingFolderEdit(program.mainWindow)->text(), QStringLiteral("/"));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

// Even as root: a link into a folder that does not exist takes no file.
void StartUp::settingsFileCannotBeCreated()
{
#ifdef Q_OS_UNIX
    // Opening a file for writing creates the file but not the folders above it, so the write
    // through this link fails. Withdrawn permissions would not do, as root passes over them.
    QVERIFY(QFile::link(m_folder->filePath("missing/kestro.ini"), settingsPath()));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    ProgramUnderTest program;

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyErrorBox(operatorAtBoxes.seen()[0], "Quillmark Norvane",
                                 "Unable to write to " + settingsPath() + "."));
    QCOMPARE(workingFolderEdit(program.mainWindow)->text(), QCoreApplication::applicationDirPath());
    // The program must not create the missing folder to make its write succeed.
    QVERIFY(!QFileInfo::exists(m_folder->filePath("missing")));
#else
    QSKIP("Needs links");
#endif
}

void StartUp::firstFocusAndTabOrder()
{
    writeSettings(standardSettings(QDir::tempPath()));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    // The toolbar comes first in the tab order, but its buttons take no focus.
    const QList<QWidget*> chain{workingFolderEdit(mainWindow), statusLog(mainWindow), recordLog(mainWindow), chooseFolderButton(mainWindow),
                                workingFolderEdit(mainWindow)};
    // Four steps give five entries, as the starting widget is included. The chain begins and ends
    // with the folder field, which shows that the order closes into a ring and lets the backward
    // walk be compared with the same list reversed.
    QCOMPARE(focusWalk(&mainWindow, 4), chain);
    QCOMPARE(focusWalk(&mainWindow, 4, true), QList<QWidget*>(chain.rbegin(), chain.rend()));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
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
    DevicePty& device = *m_device;
    // COM1 leads to a working pseudo-terminal, so a session set off by the key would not be
    // stopped by a port that fails to open.
    writeSettings(standardSettings(QDir::tempPath(), {{"COM1", device.slavePath()}}));
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));

    pressKey(&mainWindow, Qt::Key(key));

    // The key went to the folder field, which holds the focus from the start, and left it there.
    QCOMPARE(QApplication::focusWidget(), workingFolderEdit(mainWindow));
    NORVANE_CHECK(verifyIdle(mainWindow));
    QVERIFY(operatorAtBoxes.seen().isEmpty());
}

void StartUp::mainWindowCentredAtItsFirstShowing()
{
    writeSettings(standardSettings(QDir::tempPath()));
    ModalAnswerer operatorAtBoxes;
    // As the entry point does it: the windows exist, the main window is placed
    // and shown.
    MainWindow mainWindow;
    // The dialogs are stack objects with the main window as parent. Declared after it, they are
    // destroyed first and leave its list of children; in the opposite order the window would try
    // to delete objects it does not own on the heap.
    FolderDialog folderDialog(&mainWindow);
    PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);
    centerOnDesktop(&mainWindow);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));

    // One pixel is allowed because an odd difference in size cannot be halved: a window 801 px
    // wide on a desktop of 1920 leaves 559.5 px on each side.
    QVERIFY2(offCentre(&mainWindow) <= 1, qPrintable(QString("off centre by %1 px").arg(offCentre(&mainWindow))));
    mainWindow.close();
}

// The taskbar, the window's frame and a desktop's switcher each get a
// drawing of the size they show, not the small one scaled up.
void StartUp::windowIconDrawnAtEverySize()
{
    writeSettings(standardSettings(QDir::tempPath()));
    MainWindow mainWindow;
    const QIcon icon = mainWindow.windowIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // QIcon may return a pixmap smaller than requested but does not enlarge one, so the list
        // of sizes is checked first and the size of the drawn image after it. The ratio of 1.0
        // makes one unit one pixel.
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        const QImage drawn = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(drawn.size(), QSize(size, size));
        // The dark outline runs along the top edge at every size.
        QCOMPARE(qAlpha(drawn.pixel(size / 2, size * 5 / 32)), 255);
    }
}

void StartUp::startUpBoxAtTheCentre()
{
    // Start-up shows the box before the main window.
    writeSettings("[Com]\nBaudRate=fast\n[Settings]\nDefaultDir=/srv\n");
    ModalAnswerer operatorAtBoxes;
    int awayFromCentre = -1;
    // Starting from true makes the later check fail if the callback never runs.
    bool ownerShown = true;
    // Position and owner are read while the box is open, since it is gone once the program has
    // been constructed. The click closes the box and lets start-up go on. The callback reads the
    // box's parent, so the box must have one.
    operatorAtBoxes.then([&](QWidget* modal) {
        awayFromCentre = offCentre(modal);
        ownerShown = modal->parentWidget()->isVisible();
        static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok)->click();
        return true;
    });
    ProgramUnderTest program;

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(operatorAtBoxes.seen()[0].text, QStringLiteral("'fast' is not a valid integer value."));
    QVERIFY(!ownerShown);
    QVERIFY2(awayFromCentre <= 1, qPrintable(QString("off centre by %1 px").arg(awayFromCentre)));
}

QTEST_MAIN(StartUp)
#include "tst_app_startup.moc"
