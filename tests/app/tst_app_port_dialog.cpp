// The serial port settings dialog: the lists show the settings, a confirmed
// choice is proved by opening the port and saved only when it opens.
#include "serial/DefaultDevicePath.h"
#include "serial/SystemPorts.h"
#include "tests/support/DevicePty.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/OperatorKeys.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/ProgramUnderTest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

// Drives the serial port dialog through the whole program and compares what the dialog shows with
// what the program then holds. Each test writes a settings file first and constructs the program
// after it, so that the program starts from that file. Where a test answers the dialog through a
// ModalAnswerer, the answers are queued before the click on the port button, because the checks
// right after the click expect the dialog to be gone again. The results are read in several places
// that have to agree: the settings in memory, the serial line, the file on disk and the
// pseudo-terminal at the other end.
const QString SettingsErrorCaption = QStringLiteral("Błąd konfiguracji COM");
const QString SettingsErrorText = QStringLiteral("Niewłaściwe ustawienia portu szeregowego");

// The lists come in the order port number, speed, data bits, parity, stop bits. The position lists
// in the tests and the expected values of verifyMemory follow the same order.
QList<QComboBox*> listsOf(QDialog* dialog)
{
    return portDialogLists(dialog);
}

// A step for thenDialog: notes the positions the five lists show.
std::function<bool(QDialog*)> noteShown(QList<int>& shown)
{
    // The step runs later, when the dialog is up, and writes through a reference: the caller's
    // list must live until then. A list without a selection is noted as -1.
    return [&shown](QDialog* dialog) {
        // Clearing first lets the same list be filled again by a later call instead of growing
        // past five entries.
        shown.clear();
        for (QComboBox* list : listsOf(dialog))
            shown.append(list->currentIndex());
        return true;
    };
}

// A step for thenDialog: picks the positions in the five lists, as the
// operator does; -1 leaves a list alone.
std::function<bool(QDialog*)> choose(const QList<int>& positions)
{
    // Copied into the step, since callers pass a temporary list that is gone by the time the
    // dialog shows.
    return [positions](QDialog* dialog) {
        const QList<QComboBox*> lists = listsOf(dialog);
        // A short list of positions is enough: value() gives -1 past its end, so choose({3}) moves
        // the port list and leaves the other four as they are. The plain index after it is reached
        // only for entries that exist.
        for (int i = 0; i < lists.size(); ++i) {
            if (positions.value(i, -1) >= 0)
                lists[i]->setCurrentIndex(positions[i]);
        }
        return true;
    };
}

// One setting as text, so that numbers and the parity letter compare alike. A key that matches
// none of the four names falls through to the parity, so a misspelt key is not reported as such.
QString member(const PortSettings& settings, const QString& key)
{
    if (key == "PortNo")
        return QString::number(settings.portNo);
    if (key == "BaudRate")
        return QString::number(settings.baudRate);
    if (key == "DataBits")
        return QString::number(settings.dataBits);
    if (key == "StopBits")
        return QString::number(settings.stopBits);
    return settings.parity;
}

// Needs five expected values in the order of the keys below, with parity before stop bits. A
// failed QCOMPARE returns from this function alone, not from the test that called it, which is why
// the calls stand inside NORVANE_CHECK.
void verifyMemory(const PortSettings& settings, const QStringList& expected)
{
    const QStringList keys{"PortNo", "BaudRate", "DataBits", "Parity", "StopBits"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(member(settings, keys[i]), expected[i]);
}

// The box's own text, and below it the line that says why the port did not open.
void verifySettingsErrorBox(const SeenModal& box, const QString& cause)
{
    verifyErrorBox(box, SettingsErrorCaption, SettingsErrorText + QLatin1Char('\n') + cause);
}

} // namespace

class PortDialogTest : public ProgramFixture {
    Q_OBJECT

private slots:
    void cancelChangesNothing();
    void okWithAFreePortSavesAllKeys();
    void okWithAPortThatDoesNotOpen_data();
    void okWithAPortThatDoesNotOpen();
    void aFailedChoiceCanBeCorrected();
    void valuesTheListsDoNotKnow_data();
    void valuesTheListsDoNotKnow();
    void listsKeepTheirSelectionBetweenShowings();
    void everyShowingCentredWithFocusOnOk();
    void focusOnOkShownAtOpening();
    void deviceLineFollowsTheDevice();
    void eachDeviceOfferedOnce();
    void keysInTheDialog_data();
    void keysInTheDialog();
    void deviceMappingWrittenAfterTheTest();
    void defaultPathMeansNoMapping();
    void cancelAfterAFailedDeviceKeepsTheMapping();

private:
    QByteArray settings(const QByteArray& com) const;
    QString missingDeviceCause() const;
};

// A settings file with the given [Com] lines; COM1 and COM3 are the free
// pseudo-terminal, COM4 a device that does not exist.
QByteArray PortDialogTest::settings(const QByteArray& com) const
{
    const QByteArray device = m_device->slavePath().toUtf8();
    // The [Com] lines are joined directly to the next section header, so they must end with a
    // newline. COM2 is left out on purpose of the mapping tests: it stands for a number without a
    // device of its own. [Ports] comes last, which puts a newly added mapping at the end of the
    // file.
    return "; kept by every save\n[Com]\n" + com + "[Settings]\nDefaultDir="
           + m_folder->path().toUtf8() + "\n[Ports]\nCOM1=" + device + "\nCOM3=" + device
           + "\nCOM4=" + m_folder->path().toUtf8() + "/no-such-tty\n";
}

// What the error box says of COM4.
QString PortDialogTest::missingDeviceCause() const
{
    return QStringLiteral("Nie ma urządzenia %1/no-such-tty (COM4).").arg(m_folder->path());
}

// The positions picked differ from the shown ones in all five lists, so a choice that leaked past
// Anuluj would show up whichever setting it touched.
void PortDialogTest::cancelChangesNothing()
{
    const QByteArray file =
        settings("PortNo=2\nBaudRate=4800\nDataBits=7\nParity=O\nStopBits=2\n");
    writeSettings(file);
    ModalAnswerer operatorAtBoxes;
    QList<int> shown;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        // Noting comes before choosing; the other way round the list would hold the operator's
        // choice and not what the settings produced.
        return noteShown(shown)(dialog) && choose({2, 5, 1, 2, 0})(dialog);
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    // Positions count from zero: port 2 is at 1, 4800 at 2, 7 data bits at 0, parity O at 1 and 2
    // stop bits at 1.
    QCOMPARE(shown, QList<int>({1, 2, 0, 1, 1}));
    NORVANE_CHECK(verifyMemory(mainWindow.settings().portSettings(), {"2", "4800", "7", "O", "2"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM2"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 4800);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::OddParity);
    QCOMPARE(readSettings(), file);
    NORVANE_CHECK(verifyIdle(mainWindow));
}

void PortDialogTest::okWithAFreePortSavesAllKeys()
{
    // Only some keys: the others come from their defaults.
    writeSettings(settings("PortNo=1\n"));
    ModalAnswerer operatorAtBoxes;
    // Picks COM3, 9600, 7 data bits, no parity and 2 stop bits. COM3 is mapped to the free
    // pseudo-terminal, so the test-open succeeds and the choice may be saved.
    operatorAtBoxes.thenDialog("OK", choose({2, 3, 0, 2, 1}));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    NORVANE_CHECK(verifyMemory(mainWindow.settings().portSettings(), {"3", "9600", "7", "N", "2"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM3"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 9600);
    QCOMPARE(mainWindow.serialLine().dataBits(), QSerialPort::Data7);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::NoParity);
    QCOMPARE(mainWindow.serialLine().stopBits(), QSerialPort::TwoStop);
    // Opened for the test and closed again at once.
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(m_device->hungUp());

    // The file held PortNo alone, so finding the other four keys here shows that a save writes
    // them even where they were absent before.
    QCOMPARE(settingsValue("Com", "PortNo"), QStringLiteral("3"));
    QCOMPARE(settingsValue("Com", "BaudRate"), QStringLiteral("9600"));
    QCOMPARE(settingsValue("Com", "DataBits"), QStringLiteral("7"));
    QCOMPARE(settingsValue("Com", "Parity"), QStringLiteral("N"));
    QCOMPARE(settingsValue("Com", "StopBits"), QStringLiteral("2"));
    // The rest of the file has to survive the save too: the folder, the device mapping and the
    // comment line at its top.
    QCOMPARE(settingsValue("Settings", "DefaultDir"), workingFolderEdit(mainWindow)->text());
    QCOMPARE(settingsValue("Ports", "COM3"), m_device->slavePath());
    QVERIFY(settingsLines().contains("; kept by every save"));
    NORVANE_CHECK(verifyIdle(mainWindow));
}

// Position 3 is COM4, whose device does not exist. Position 2 is COM3, which exists but is held
// open by the test itself, so the two causes give different texts in the box.
void PortDialogTest::okWithAPortThatDoesNotOpen_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("missing device, Anuluj") << 3 << true << false;
    QTest::newRow("missing device, Esc") << 3 << true << true;
    QTest::newRow("device in use, Anuluj") << 2 << false << false;
    QTest::newRow("device in use, Esc") << 2 << false << true;
}

// The error box and the dialog again with the choice; leaving it then takes
// the choice back: memory, the port and the next showing hold what they held
// before the dialog first showed.
void PortDialogTest::okWithAPortThatDoesNotOpen()
{
    QFETCH(int, position);
    QFETCH(bool, missing);
    QFETCH(bool, byEsc);

    // Opened before the program starts and kept open to the end of the test, so the program finds
    // the device behind COM3 taken.
    QSerialPort other;
    other.setPortName(m_device->slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    const QByteArray file =
        settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n");
    writeSettings(file);
    ModalAnswerer operatorAtBoxes;
    // Changes the speed along with the port, so that taking the choice back can be checked on two
    // settings and not just on the one that failed.
    operatorAtBoxes.thenDialog("OK", choose({position, 1}));
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    QList<int> shownAgain;
    if (byEsc) {
        operatorAtBoxes.then([&](QWidget* modal) {
            // The key goes out only once the dialog is the active window; until then the step
            // returns false and notes nothing.
            if (!modal->isActiveWindow())
                return false;
            noteShown(shownAgain)(qobject_cast<QDialog*>(modal));
            pressKey(modal, Qt::Key_Escape);
            return true;
        });
    } else {
        operatorAtBoxes.thenDialog("Anuluj", noteShown(shownAgain));
    }
    QList<int> shownNext;
    // Meant for the second click at the end of the test. The first click uses up three answers:
    // the dialog, the box and the dialog again.
    operatorAtBoxes.thenDialog("Anuluj", noteShown(shownNext));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    QCOMPARE(operatorAtBoxes.seen()[0].className, QStringLiteral("norvane::PortDialog"));
    // The process in the way is this test, hence its own process id. The name is cut to 15
    // characters because Linux keeps no more of a process name: tst_app_port_dialog would read
    // tst_app_port_di.
    const QString cause =
        missing ? missingDeviceCause()
                : QStringLiteral("Port %1 jest zajęty przez proces %2 (%3).")
                      .arg(m_device->slavePath(), QString::number(QCoreApplication::applicationPid()),
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    NORVANE_CHECK(verifySettingsErrorBox(operatorAtBoxes.seen()[1], cause));
    QCOMPARE(operatorAtBoxes.seen()[2].className, QStringLiteral("norvane::PortDialog"));
    // After the error the dialog still holds the failed choice in the first two lists; the other
    // three show 8, E and 1 from the file.
    QCOMPARE(shownAgain, QList<int>({position, 1, 1, 0, 0}));
    NORVANE_CHECK(verifyMemory(mainWindow.settings().portSettings(), {"1", "19200", "8", "E", "1"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM1"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 19200);
    QCOMPARE(readSettings(), file);
    QVERIFY(!mainWindow.serialLine().isOpen());
    // The refused attempt must not disturb the holder of the device.
    QVERIFY(other.isOpen());

    portButton(mainWindow)->click();
    QCOMPARE(operatorAtBoxes.seen().size(), 4);
    // Back to the file's values: port 1 at position 0, 19200 at 4, 8 data bits at 1, parity E and
    // 1 stop bit at 0.
    QCOMPARE(shownNext, QList<int>({0, 4, 1, 0, 0}));
}

void PortDialogTest::aFailedChoiceCanBeCorrected()
{
    writeSettings(settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n"));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", choose({3}));
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    // Starts from the failed choice still in the lists and moves two of them: COM3 in place of
    // COM4, and 38400. Data bits, parity and stop bits are left alone twice and must come through
    // as the file had them.
    operatorAtBoxes.thenDialog("OK", choose({2, 5}));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    NORVANE_CHECK(verifySettingsErrorBox(operatorAtBoxes.seen()[1], missingDeviceCause()));
    NORVANE_CHECK(verifyMemory(mainWindow.settings().portSettings(), {"3", "38400", "8", "E", "1"}));
    QCOMPARE(settingsValue("Com", "PortNo"), QStringLiteral("3"));
    QCOMPARE(settingsValue("Com", "BaudRate"), QStringLiteral("38400"));
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(m_device->hungUp());
}

// Each row gives the [Com] lines, the positions expected at the first showing with -1 for an empty
// list, and one key with its value after OK.
void PortDialogTest::valuesTheListsDoNotKnow_data()
{
    QTest::addColumn<QByteArray>("com");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("afterOk");

    const QByteArray rest = "DataBits=8\nParity=E\nStopBits=1\n";
    QTest::newRow("BaudRate 57600") << "PortNo=1\nBaudRate=57600\n" + rest
                                    << QList<int>{0, -1, 1, 0, 0} << "BaudRate" << "57600";
    // An empty port list leaves PortNo at 0 after OK, here and in the row for 10, whereas the
    // unknown speed 57600 above is kept as it was.
    QTest::newRow("PortNo 0") << "PortNo=0\nBaudRate=19200\n" + rest
                              << QList<int>{-1, 4, 1, 0, 0} << "PortNo" << "0";
    QTest::newRow("PortNo 10") << "PortNo=10\nBaudRate=19200\n" + rest
                               << QList<int>{-1, 4, 1, 0, 0} << "PortNo" << "0";
    // The QByteArray is spelled out because a bare literal would enter the row as a QString and
    // not match the column's type. The rows above get the type by adding rest.
    QTest::newRow("lower-case parity e")
        << QByteArray("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=e\nStopBits=1\n")
        << QList<int>{0, 4, 1, -1, 0} << "Parity" << "e";
    // Two lists are empty at once, but a row names a single key, so after OK just DataBits is
    // compared.
    QTest::newRow("DataBits 6 and StopBits 3")
        << QByteArray("PortNo=1\nBaudRate=19200\nDataBits=6\nParity=E\nStopBits=3\n")
        << QList<int>{0, 4, -1, 0, -1} << "DataBits" << "6";
}

void PortDialogTest::valuesTheListsDoNotKnow()
{
    QFETCH(QByteArray, com);
    QFETCH(QList<int>, shown);
    QFETCH(QString, key);
    QFETCH(QString, afterOk);

    writeSettings(settings(com));
    ModalAnswerer operatorAtBoxes;
    QList<int> firstShowing;
    operatorAtBoxes.thenDialog("OK", noteShown(firstShowing));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    // The device name stays COM1 for an unknown PortNo, and COM1 opens.
    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(firstShowing, shown);
    QCOMPARE(member(mainWindow.settings().portSettings(), key), afterOk);
    QCOMPARE(settingsValue("Com", key), afterOk);
    QVERIFY(!mainWindow.serialLine().isOpen());
}

void PortDialogTest::listsKeepTheirSelectionBetweenShowings()
{
    // At the next showing an unknown PortNo clears the port list, while an
    // unknown speed leaves the speed list as the operator left it.
    writeSettings(settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n"));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("Anuluj", choose({5, 0, 0, 2, 1}));
    QList<int> secondShowing;
    operatorAtBoxes.thenDialog("Anuluj", noteShown(secondShowing));
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    // Changed in memory after the start, so both showings meet values the lists do not have while
    // the file stays ordinary.
    mainWindow.settings().portSettings().portNo = 10;
    mainWindow.settings().portSettings().baudRate = 57600;

    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);
    QTest::mouseClick(portButton(mainWindow), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.seen().size(), 2);
    // The operator left 5, 0, 0, 2, 1. The port list is emptied for 10, the speed list stays at 0,
    // and the last three return to 8, E and 1 from memory, which are positions 1, 0 and 0.
    QCOMPARE(secondShowing, QList<int>({-1, 0, 1, 0, 0}));
}

// The first sequence is a full round that starts and ends at OK. The second goes the opposite way,
// from OK to the device list and up to lists[2], where the focus stays. A new control in the
// dialog has to be entered in both.
void PortDialogTest::everyShowingCentredWithFocusOnOk()
{
    writeSettings(settings("PortNo=1\n"));
    ProgramUnderTest program;
    PortDialog& dialog = program.portDialog;

    auto* ok = namedPart<QPushButton>(&dialog, "okButton");
    auto* cancel = namedPart<QPushButton>(&dialog, "cancelButton");
    const QList<QComboBox*> lists = portDialogLists(&dialog);

    // Fetched by name, as the device list is not among the five that portDialogLists returns.
    auto* device = namedPart<QComboBox>(&dialog, "deviceBox");

    // The five lists and the two buttons keep their order; the device list comes after them.
    // The focus is left on a list for the next showing.
    verifyEveryShowing(dialog, portButton(program.mainWindow), ok,
                       {ok, cancel, lists[0], lists[1], lists[2], lists[3], lists[4], device, ok},
                       {ok, device, lists[4], lists[3], lists[2]});
}

// The focus on OK shows from the start, not only once the operator has
// pressed Tab: OK looks otherwise than without it.
void PortDialogTest::focusOnOkShownAtOpening()
{
    writeSettings(settings("PortNo=1\n"));
    QImage focused;
    QImage unfocused;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        auto* ok = namedPart<QPushButton>(dialog, "okButton");
        if (!ok->hasFocus())
            return false;
        focused = ok->grab().toImage();
        namedPart<QPushButton>(dialog, "cancelButton")->setFocus(Qt::OtherFocusReason);
        unfocused = ok->grab().toImage();
        return true;
    });
    ProgramUnderTest program;

    portButton(program.mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QVERIFY(!focused.isNull());
    QVERIFY(focused != unfocused);
}

// While the dialog is open, the line below the device list follows the
// device the COM number stands for as it comes and goes.
void PortDialogTest::deviceLineFollowsTheDevice()
{
#ifdef Q_OS_WIN
    QSKIP("A port comes and goes here through a link to the test's device; QFile::link makes a shortcut on Windows");
#endif
    writeSettings(settings("PortNo=4\n"));
    const QString adapter = m_folder->path() + QStringLiteral("/no-such-tty");
    const QString present = QStringLiteral("COM4 = %1: urządzenie jest i ten użytkownik może je otworzyć.").arg(adapter);
    QStringList shown;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        auto* state = namedPart<QLabel>(dialog, "deviceState");
        shown << state->text();
        // Plugged in: the settings' path leads to a serial device now.
        QFile::link(m_device->slavePath(), adapter);
        if (QTest::qWaitFor([&] { return state->text() == present; }, 5000))
            shown << state->text();
        QFile::remove(adapter);
        if (QTest::qWaitFor([&] { return state->text() != present; }, 5000))
            shown << state->text();
        return true;
    });
    ProgramUnderTest program;

    portButton(program.mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith(QStringLiteral("COM4 = %1: ").arg(adapter)) && shown[0] != present, qPrintable(shown[0]));
    QCOMPARE(shown[1], present);
    QCOMPARE(shown[2], shown[0]);
}

// Whatever ports the system lists, none of them twice: COM1's default path
// is one of them wherever the machine has a first serial port.
void PortDialogTest::eachDeviceOfferedOnce()
{
    writeSettings(standardSettings(m_folder->path()));
    QStringList devices;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        auto* list = namedPart<QComboBox>(dialog, "deviceBox");
        for (int item = 0; item < list->count(); ++item) {
            const QString device = list->itemData(item).toString();
            devices << canonicalDevicePath(device.isEmpty() ? defaultDevicePath(QStringLiteral("COM1")) : device);
        }
        return true;
    });
    ProgramUnderTest program;

    portButton(program.mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    QVERIFY(!devices.isEmpty());
    const QStringList all = devices;
    devices.removeDuplicates();
    QCOMPARE(all, devices);
}

void PortDialogTest::keysInTheDialog_data()
{
    // Every key but the last leaves the dialog open; the last closes it.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("accepted");
    const int tab = Qt::Key_Tab;
    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    QTest::newRow("Enter on OK") << QList<int>{enter} << true;
    // The rows hold plain numbers, so the key and its keypad modifier are packed into one.
    QTest::newRow("keypad Enter on OK") << QList<int>{(Qt::Key_Enter | Qt::KeypadModifier).toCombined()} << true;
    QTest::newRow("Space on OK") << QList<int>{Qt::Key_Space} << true;
    // One Tab leads from OK to Anuluj, and a second one to the port list, as the rows below use
    // it.
    QTest::newRow("Enter on Anuluj") << QList<int>{tab, enter} << false;
    QTest::newRow("Esc on OK") << QList<int>{escape} << false;
    QTest::newRow("Esc on a list") << QList<int>{tab, tab, escape} << false;
    // Esc has to find the dialog still open. Had Enter on the list pressed OK, the dialog would
    // have closed as accepted before that.
    QTest::newRow("Enter on a list clicks nothing") << QList<int>{tab, tab, enter, escape} << false;
}

void PortDialogTest::keysInTheDialog()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, accepted);

    // Two keys are left to be missing: OK changes no list here, and the file differs afterwards
    // only because the save adds the other keys. With all five present the comparison at the end
    // could not tell OK from Anuluj.
    const QByteArray file = settings("PortNo=1\nBaudRate=9600\n");
    writeSettings(file);
    ProgramUnderTest program;

    NORVANE_CHECK(verifyClosedByKeys(program.portDialog, portButton(program.mainWindow), keys, accepted));
    // OK proved the port and saved the settings; Anuluj left the file alone.
    QCOMPARE(readSettings() == file, !accepted);
}

// The number's device, typed where the system does not list it, is proved
// by the test-open and only then written: its one key, the six settings,
// every other line as it was.
void PortDialogTest::deviceMappingWrittenAfterTheTest()
{
    const QByteArray file = settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n");
    writeSettings(file);
    const QString device = m_device->slavePath();
    QString offeredFirst;
    QString shownState;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        listsOf(dialog)[0]->setCurrentIndex(1);
        auto* devices = namedPart<QComboBox>(dialog, "deviceBox");
        offeredFirst = devices->currentText();
        devices->lineEdit()->setText(device);
        shownState = namedPart<QLabel>(dialog, "deviceState")->text();
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    portButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 1);
    // COM2 had no mapping: its default path stood for it.
#ifdef Q_OS_WIN
    QCOMPARE(offeredFirst, QStringLiteral("COM2  (domyślny port, bez przypisania)"));
#else
    QCOMPARE(offeredFirst, QStringLiteral("/dev/ttyS1  (domyślna ścieżka COM2, bez przypisania)"));
#endif
    QCOMPARE(shownState, QStringLiteral("COM2 = %1: urządzenie jest i ten użytkownik może je otworzyć.").arg(device));
    // The test opened the device and closed it again.
    QVERIFY(m_device->hungUp());
    QStringList expected = QString::fromUtf8(file).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    expected.replaceInStrings(QStringLiteral("PortNo=1"), QStringLiteral("PortNo=2"));
    expected << QStringLiteral("COM2=") + device;
    QCOMPARE(settingsLines(), expected);
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM2"));
}

// The default path is the one choice that needs no mapping: the dialog
// shows the device the settings name, and the default path in its place.
void PortDialogTest::defaultPathMeansNoMapping()
{
    writeSettings(settings("PortNo=3\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n"));
    const QString device = m_device->slavePath();
    QString mappedText;
    QString mappedState;
    QString chosenDefault = QStringLiteral("unset");
    QString defaultState;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        auto* devices = namedPart<QComboBox>(dialog, "deviceBox");
        auto* state = namedPart<QLabel>(dialog, "deviceState");
        mappedText = devices->currentText();
        mappedState = state->text();
        devices->setCurrentIndex(devices->count() - 1);
        chosenDefault = static_cast<PortDialog*>(dialog)->chosenDevice();
        defaultState = state->text();
        return true;
    });
    ProgramUnderTest program;

    portButton(program.mainWindow)->click();

#ifdef Q_OS_WIN
    // The test's port is one that Windows lists.
    QCOMPARE(mappedText, device);
#else
    QCOMPARE(mappedText, device + QStringLiteral("  (z kestro.ini)"));
#endif
    QCOMPARE(mappedState, QStringLiteral("COM3 = %1: urządzenie jest i ten użytkownik może je otworzyć.").arg(device));
    QCOMPARE(chosenDefault, QString());
    QVERIFY2(defaultState.startsWith(QStringLiteral("COM3 = %1: ").arg(defaultDevicePath(QStringLiteral("COM3")))),
             qPrintable(defaultState));
}

// Cancel after a failed OK takes back the chosen device with the settings.
void PortDialogTest::cancelAfterAFailedDeviceKeepsTheMapping()
{
    const QByteArray file = settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n");
    writeSettings(file);
    // A path in the test's own folder where nothing is created, so opening it must fail.
    const QString unplugged = m_folder->path() + QStringLiteral("/unplugged");
    QString shownState;
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.thenDialog("OK", [&](QDialog* dialog) {
        // The port list is not touched, so the typed device applies to COM1, which has a working
        // mapping in the file that could be lost.
        namedPart<QComboBox>(dialog, "deviceBox")->lineEdit()->setText(unplugged);
        shownState = namedPart<QLabel>(dialog, "deviceState")->text();
        return true;
    });
    operatorAtBoxes.thenBox(QMessageBox::Ok);
    QString chosenAgain;
    operatorAtBoxes.thenDialog("Anuluj", [&](QDialog* dialog) {
        // Noted at the second showing, before Anuluj takes effect: the failed device is still the
        // chosen one there.
        chosenAgain = static_cast<PortDialog*>(dialog)->chosenDevice();
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    portButton(mainWindow)->click();

    QCOMPARE(operatorAtBoxes.seen().size(), 3);
    QVERIFY2(shownState.startsWith(QStringLiteral("COM1 = %1: ").arg(unplugged)), qPrintable(shownState));
    QVERIFY(!shownState.contains(QStringLiteral("może je otworzyć")));
    QCOMPARE(chosenAgain, unplugged);
    QCOMPARE(readSettings(), file);
    // A session opens COM1's device from the file again.
    QTest::mouseClick(readButton(mainWindow), Qt::LeftButton);
    QVERIFY(mainWindow.serialLine().isOpen());
    // An open line alone would not tell which device it is; the pseudo-terminal seeing no hang-up
    // shows that it is the one from the file.
    QVERIFY(!m_device->hungUp());
}

// The test class is declared in this source file, so the moc output has to be included after it;
// without that its meta-object would be undefined at link time.
QTEST_MAIN(PortDialogTest)
#include "tst_app_port_dialog.moc"
