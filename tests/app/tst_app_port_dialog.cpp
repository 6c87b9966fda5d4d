// The serial port settings dialog: the lists show the settings, a confirmed
// choice is proved by opening the port and saved only when it opens.
#include "tests/support/DevicePty.h"
#include "ModalAnswerer.h"
#include "OperatorKeys.h"
#include "ProgramUnderTest.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace norvane;
using namespace norvane::test;

namespace {

const QString SettingsErrorCaption = QStringLiteral("Błąd konfiguracji COM");
const QString SettingsErrorText = QStringLiteral("Niewłaściwe ustawienia portu szeregowego");

QList<QComboBox*> Lists(PortDialog& dialog)
{
    return {dialog.portBox(), dialog.speedBox(), dialog.dataBitsBox(), dialog.parityBox(),
            dialog.stopBitsBox()};
}

QList<int> Selection(PortDialog& dialog)
{
    QList<int> positions;
    for (QComboBox* list : Lists(dialog))
        positions.append(list->currentIndex());
    return positions;
}

// Picks the positions in the five lists, as the operator does; -1 leaves a list alone.
void Select(PortDialog& dialog, const QList<int>& positions)
{
    const QList<QComboBox*> lists = Lists(dialog);
    for (int i = 0; i < lists.size(); ++i) {
        if (positions.value(i, -1) >= 0)
            lists[i]->setCurrentIndex(positions[i]);
    }
}

QString Member(const PortSettings& settings, const QString& key)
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

void VerifyMemory(const PortSettings& settings, const QStringList& expected)
{
    const QStringList keys{"PortNo", "BaudRate", "DataBits", "Parity", "StopBits"};
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(Member(settings, keys[i]), expected[i]);
}

// The box's own text, and below it the line that says why the port did not open.
void VerifySettingsErrorBox(const SeenModal& box, const QString& cause)
{
    QCOMPARE(box.caption, SettingsErrorCaption);
    QCOMPARE(box.text, SettingsErrorText + QLatin1Char('\n') + cause);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace

class PortDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancelChangesNothing();
    void okWithAFreePortSavesAllKeys();
    void okWithAPortThatDoesNotOpen_data();
    void okWithAPortThatDoesNotOpen();
    void aFailedChoiceCanBeCorrected();
    void valuesTheListsDoNotKnow_data();
    void valuesTheListsDoNotKnow();
    void listsKeepTheirSelectionBetweenShowings();
    void everyShowingCentredWithFocusOnOk();
    void keysInTheDialog_data();
    void keysInTheDialog();

private:
    QByteArray Settings(const QByteArray& com) const;
    QString MissingDeviceCause() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DevicePty> m_device;
};

void PortDialogTest::initTestCase()
{
    SetUpApplicationAsProgram();
}

void PortDialogTest::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_device = std::make_unique<DevicePty>();
    QVERIFY(m_folder->isValid());
    QVERIFY(m_device->isValid());
}

void PortDialogTest::cleanup()
{
    m_device.reset();
    m_folder.reset();
}

// A settings file with the given [Com] lines; COM1 and COM3 are the free
// pseudo-terminal, COM4 a device that does not exist.
QByteArray PortDialogTest::Settings(const QByteArray& com) const
{
    const QByteArray device = m_device->slavePath().toUtf8();
    return "; kept by every save\n[Com]\n" + com + "[Settings]\nDefaultDir="
           + m_folder->path().toUtf8() + "\n[Ports]\nCOM1=" + device + "\nCOM3=" + device
           + "\nCOM4=" + m_folder->path().toUtf8() + "/no-such-tty\n";
}

// What the error box says of COM4.
QString PortDialogTest::MissingDeviceCause() const
{
    return QStringLiteral("Nie ma urządzenia %1/no-such-tty (COM4).").arg(m_folder->path());
}

void PortDialogTest::cancelChangesNothing()
{
    const QByteArray file =
        Settings("PortNo=2\nBaudRate=4800\nDataBits=7\nParity=O\nStopBits=2\n");
    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    QList<int> shown;
    operatorAtBoxes.ThenDialog("Anuluj", [&](QDialog* dialog) {
        auto* ports = static_cast<PortDialog*>(dialog);
        shown = Selection(*ports);
        Select(*ports, {2, 5, 1, 2, 0});
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(shown, QList<int>({1, 2, 0, 1, 1}));
    NORVANE_CHECK(VerifyMemory(mainWindow.portSettings(), {"2", "4800", "7", "O", "2"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM2"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 4800);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::OddParity);
    QCOMPARE(ReadSettings(), file);
    NORVANE_CHECK(VerifyIdle(mainWindow));
}

void PortDialogTest::okWithAFreePortSavesAllKeys()
{
    // Only some keys: the others come from their defaults.
    WriteSettings(Settings("PortNo=1\n"));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
        Select(*static_cast<PortDialog*>(dialog), {2, 3, 0, 2, 1});
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    NORVANE_CHECK(VerifyMemory(mainWindow.portSettings(), {"3", "9600", "7", "N", "2"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), QStringLiteral("COM3"));
    QCOMPARE(mainWindow.serialLine().baudRate(), 9600);
    QCOMPARE(mainWindow.serialLine().dataBits(), QSerialPort::Data7);
    QCOMPARE(mainWindow.serialLine().parity(), QSerialPort::NoParity);
    QCOMPARE(mainWindow.serialLine().stopBits(), QSerialPort::TwoStop);
    // Opened for the test and closed again at once.
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(m_device->hungUp());

    QCOMPARE(SettingsValue("Com", "PortNo"), QStringLiteral("3"));
    QCOMPARE(SettingsValue("Com", "BaudRate"), QStringLiteral("9600"));
    QCOMPARE(SettingsValue("Com", "DataBits"), QStringLiteral("7"));
    QCOMPARE(SettingsValue("Com", "Parity"), QStringLiteral("N"));
    QCOMPARE(SettingsValue("Com", "StopBits"), QStringLiteral("2"));
    QCOMPARE(SettingsValue("Settings", "DefaultDir"), mainWindow.workingFolderEdit()->text());
    QCOMPARE(SettingsValue("Ports", "COM3"), m_device->slavePath());
    QVERIFY(SettingsLines().contains("; kept by every save"));
    NORVANE_CHECK(VerifyIdle(mainWindow));
}

void PortDialogTest::okWithAPortThatDoesNotOpen_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("missing");
    QTest::newRow("missing device") << 3 << true;
    QTest::newRow("device in use") << 2 << false;
}

void PortDialogTest::okWithAPortThatDoesNotOpen()
{
    QFETCH(int, position);
    QFETCH(bool, missing);

    QSerialPort other;
    other.setPortName(m_device->slavePath());
    QVERIFY(other.open(QIODevice::ReadWrite));
    const QByteArray file =
        Settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n");
    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", [position](QDialog* dialog) {
        Select(*static_cast<PortDialog*>(dialog), {position, 1});
        return true;
    });
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    QList<int> shownAgain;
    operatorAtBoxes.ThenDialog("Anuluj", [&](QDialog* dialog) {
        shownAgain = Selection(*static_cast<PortDialog*>(dialog));
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 3);
    QCOMPARE(operatorAtBoxes.Seen()[0].className, QStringLiteral("norvane::PortDialog"));
    const QString cause =
        missing ? MissingDeviceCause()
                : QStringLiteral("Port %1 jest zajęty przez proces %2 (%3).")
                      .arg(m_device->slavePath(), QString::number(QCoreApplication::applicationPid()),
                           QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15));
    NORVANE_CHECK(VerifySettingsErrorBox(operatorAtBoxes.Seen()[1], cause));
    QCOMPARE(operatorAtBoxes.Seen()[2].className, QStringLiteral("norvane::PortDialog"));
    QCOMPARE(shownAgain, QList<int>({position, 1, 1, 0, 0}));
    // The choice stays in memory and in the port, not in the file.
    const QString portNo = QString::number(position + 1);
    NORVANE_CHECK(VerifyMemory(mainWindow.portSettings(), {portNo, "2400", "8", "E", "1"}));
    QCOMPARE(mainWindow.serialLine().deviceName(), "COM" + portNo);
    QCOMPARE(mainWindow.serialLine().baudRate(), 2400);
    QCOMPARE(ReadSettings(), file);
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(other.isOpen());
}

void PortDialogTest::aFailedChoiceCanBeCorrected()
{
    WriteSettings(Settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n"));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
        Select(*static_cast<PortDialog*>(dialog), {3});
        return true;
    });
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    operatorAtBoxes.ThenDialog("OK", [](QDialog* dialog) {
        Select(*static_cast<PortDialog*>(dialog), {2, 5});
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 3);
    NORVANE_CHECK(VerifySettingsErrorBox(operatorAtBoxes.Seen()[1], MissingDeviceCause()));
    NORVANE_CHECK(VerifyMemory(mainWindow.portSettings(), {"3", "38400", "8", "E", "1"}));
    QCOMPARE(SettingsValue("Com", "PortNo"), QStringLiteral("3"));
    QCOMPARE(SettingsValue("Com", "BaudRate"), QStringLiteral("38400"));
    QVERIFY(!mainWindow.serialLine().isOpen());
    QVERIFY(m_device->hungUp());
}

void PortDialogTest::valuesTheListsDoNotKnow_data()
{
    QTest::addColumn<QByteArray>("com");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("afterOk");

    const QByteArray rest = "DataBits=8\nParity=E\nStopBits=1\n";
    QTest::newRow("BaudRate 57600") << "PortNo=1\nBaudRate=57600\n" + rest
                                    << QList<int>{0, -1, 1, 0, 0} << "BaudRate" << "57600";
    QTest::newRow("PortNo 0") << "PortNo=0\nBaudRate=19200\n" + rest
                              << QList<int>{-1, 4, 1, 0, 0} << "PortNo" << "0";
    QTest::newRow("PortNo 10") << "PortNo=10\nBaudRate=19200\n" + rest
                               << QList<int>{-1, 4, 1, 0, 0} << "PortNo" << "0";
    QTest::newRow("lower-case parity e")
        << QByteArray("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=e\nStopBits=1\n")
        << QList<int>{0, 4, 1, -1, 0} << "Parity" << "e";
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

    WriteSettings(Settings(com));
    ModalAnswerer operatorAtBoxes;
    QList<int> firstShowing;
    operatorAtBoxes.ThenDialog("OK", [&](QDialog* dialog) {
        firstShowing = Selection(*static_cast<PortDialog*>(dialog));
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    // The device name stays COM1 for an unknown PortNo, and COM1 opens.
    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(firstShowing, shown);
    QCOMPARE(Member(mainWindow.portSettings(), key), afterOk);
    QCOMPARE(SettingsValue("Com", key), afterOk);
    QVERIFY(!mainWindow.serialLine().isOpen());
}

void PortDialogTest::listsKeepTheirSelectionBetweenShowings()
{
    // At the next showing an unknown PortNo clears the port list, while an
    // unknown speed leaves the speed list as the operator left it.
    WriteSettings(Settings("PortNo=1\nBaudRate=19200\nDataBits=8\nParity=E\nStopBits=1\n"));
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenDialog("Anuluj", [](QDialog* dialog) {
        Select(*static_cast<PortDialog*>(dialog), {5, 0, 0, 2, 1});
        return true;
    });
    QList<int> secondShowing;
    operatorAtBoxes.ThenDialog("Anuluj", [&](QDialog* dialog) {
        secondShowing = Selection(*static_cast<PortDialog*>(dialog));
        return true;
    });
    ProgramUnderTest program;
    MainWindow& mainWindow = program.mainWindow;
    mainWindow.portSettings().portNo = 10;
    mainWindow.portSettings().baudRate = 57600;

    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);
    QTest::mouseClick(mainWindow.portButton(), Qt::LeftButton);

    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
    QCOMPARE(secondShowing, QList<int>({-1, 0, 1, 0, 0}));
}

void PortDialogTest::everyShowingCentredWithFocusOnOk()
{
    WriteSettings(Settings("PortNo=1\n"));
    ModalAnswerer operatorAtBoxes;
    QList<int> offCentre;
    QList<QWidget*> firstFocus;
    QList<QWidget*> forwards;
    QList<QWidget*> backwards;
    const auto look = [&](QDialog* dialog) {
        if (!dialog->isActiveWindow())
            return false;
        offCentre.append(OffCentre(dialog));
        firstFocus.append(QApplication::focusWidget());
        return true;
    };
    operatorAtBoxes.ThenDialog("Anuluj", [&](QDialog* dialog) {
        if (!look(dialog))
            return false;
        forwards = FocusWalk(dialog, 7);
        backwards = FocusWalk(dialog, 2, true);
        // The focus is left on a list for the next showing.
        PressKey(dialog, Qt::Key_Backtab, Qt::ShiftModifier);
        return true;
    });
    operatorAtBoxes.ThenDialog("Anuluj", look);
    ProgramUnderTest program;
    PortDialog& dialog = program.portDialog;

    program.mainWindow.portButton()->click();
    // The operator left it elsewhere; it shows at the centre again.
    dialog.move(0, 0);
    program.mainWindow.portButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 2);
    QCOMPARE(offCentre.size(), 2);
    for (int off : offCentre)
        QVERIFY2(off <= 1, qPrintable(QString("off centre by %1 px").arg(off)));
    QCOMPARE(firstFocus, QList<QWidget*>({dialog.okButton(), dialog.okButton()}));
    const QList<QWidget*> chain{dialog.okButton(),   dialog.cancelButton(),   dialog.portBox(),
                                dialog.speedBox(), dialog.dataBitsBox(), dialog.parityBox(),
                                dialog.stopBitsBox(), dialog.okButton()};
    QCOMPARE(forwards, chain);
    QCOMPARE(backwards, QList<QWidget*>({dialog.okButton(), dialog.stopBitsBox(), dialog.parityBox()}));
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
    QTest::newRow("keypad Enter on OK") << QList<int>{(Qt::Key_Enter | Qt::KeypadModifier).toCombined()} << true;
    QTest::newRow("Space on OK") << QList<int>{Qt::Key_Space} << true;
    QTest::newRow("Enter on Anuluj") << QList<int>{tab, enter} << false;
    QTest::newRow("Esc on OK") << QList<int>{escape} << false;
    QTest::newRow("Esc on a list") << QList<int>{tab, tab, escape} << false;
    QTest::newRow("Enter on a list clicks nothing") << QList<int>{tab, tab, enter, escape} << false;
}

void PortDialogTest::keysInTheDialog()
{
    QFETCH(QList<int>, keys);
    QFETCH(bool, accepted);

    const QByteArray file = Settings("PortNo=1\nBaudRate=9600\n");
    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    int closedAfter = -1;
    operatorAtBoxes.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<PortDialog*>(modal);
        if (!dialog)
            return true;
        if (!dialog->isActiveWindow())
            return false;
        closedAfter = PressUntilClosed(dialog, keys);
        return true;
    });
    ProgramUnderTest program;

    program.mainWindow.portButton()->click();

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    QCOMPARE(closedAfter, keys.size());
    QCOMPARE(program.portDialog.result() == QDialog::Accepted, accepted);
    // OK proved the port and saved the settings; Anuluj left the file alone.
    QCOMPARE(ReadSettings() == file, !accepted);
}

QTEST_MAIN(PortDialogTest)
#include "tst_app_port_dialog.moc"
