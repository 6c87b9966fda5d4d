// Start-up: the settings file is created or loaded, the serial settings reach
// the port, and the main window opens idle; a bad value ends the start-up.
#include "ModalAnswerer.h"
#include "ProgramUnderTest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

using namespace norvane;
using namespace norvane::test;

namespace {

struct Expected {
    int portNo;
    int baudRate;
    int dataBits;
    QString parity;
    int stopBits;
};

void VerifyPortSettings(const PortSettings& actual, const Expected& expected)
{
    QCOMPARE(actual.PortNo, expected.portNo);
    QCOMPARE(actual.BaudRate, expected.baudRate);
    QCOMPARE(actual.DataBits, expected.dataBits);
    QCOMPARE(actual.Parity, expected.parity);
    QCOMPARE(actual.StopBits, expected.stopBits);
}

} // namespace

Q_DECLARE_METATYPE(Expected)

class StartUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstStartCreatesTheDefaults();
    void loadsTheSettingsFile_data();
    void loadsTheSettingsFile();
    void badIntegerEndsTheStartUp_data();
    void badIntegerEndsTheStartUp();
};

void StartUp::initTestCase()
{
    SetUpApplicationAsProgram();
}

void StartUp::firstStartCreatesTheDefaults()
{
    RemoveSettings();
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    TForm1& form = program.form1;

    const QString exeDir = QCoreApplication::applicationDirPath();
    QCOMPARE(SettingsLines(), QStringList({
        "[Com]", "PortNo=1", "BaudRate=19200", "DataBits=8", "Parity=E", "StopBits=1",
        "[Settings]", "DefaultDir=" + exeDir + "/"}));
    QCOMPARE(form.txtOutputDir->text(), exeDir);
    NORVANE_CHECK(VerifyPortSettings(form.PortSettings, {1, 19200, 8, "E", 1}));

    QCOMPARE(form.VaComm1.DeviceName(), QStringLiteral("COM1"));
    QCOMPARE(form.VaComm1.Baudrate(), 19200);
    QCOMPARE(form.VaComm1.Databits(), QSerialPort::Data8);
    QCOMPARE(form.VaComm1.Parity(), QSerialPort::EvenParity);
    QCOMPARE(form.VaComm1.Stopbits(), QSerialPort::OneStop);

    NORVANE_CHECK(VerifyIdle(form));
    QVERIFY(form.lstStatus->currentRow() < 0);
    QVERIFY(!form.Engine.WriteMode);
    QVERIFY(form.Engine.RecordLogging);
    QCOMPARE(form.windowTitle(), QStringLiteral("Quillmark Norvane"));
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::loadsTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Expected>("settings");
    QTest::addColumn<QString>("workingFolder");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<int>("baudrate");
    QTest::addColumn<QSerialPort::DataBits>("databits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopbits");

    QTest::newRow("every value known")
        << QByteArray("[Com]\nPortNo=3\nBaudRate=9600\nDataBits=7\nParity=O\nStopBits=2\n"
                      "[Settings]\nDefaultDir=/srv/kasa/\n")
        << Expected{3, 9600, 7, "O", 2} << "/srv/kasa" << "COM3" << 9600 << QSerialPort::Data7
        << QSerialPort::OddParity << QSerialPort::TwoStop;
    QTest::newRow("names in another case, blanks and quotes")
        << QByteArray("[COM]\nportno = 2\nBAUDRATE=\"2400\"\nDataBits=8\nParity=N\nStopBits=1\n"
                      "[settings]\ndefaultdir=/srv/dane\n")
        << Expected{2, 2400, 8, "N", 1} << "/srv/dane" << "COM2" << 2400 << QSerialPort::Data8
        << QSerialPort::NoParity << QSerialPort::OneStop;
    QTest::newRow("two trailing separators lose one")
        << QByteArray("[Com]\nPortNo=1\n[Settings]\nDefaultDir=/srv/a//\n")
        << Expected{1, 19200, 8, "E", 1} << "/srv/a/" << "COM1" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("unknown values stay in memory, the port keeps its own")
        << QByteArray("[Com]\nPortNo=12\nBaudRate=57600\nDataBits=6\nParity=e\nStopBits=3\n"
                      "[Settings]\nDefaultDir=/srv\n")
        << Expected{12, 57600, 6, "e", 3} << "/srv" << "COM1" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("empty working folder stays empty")
        << QByteArray("[Com]\nPortNo=4\n[Settings]\nDefaultDir=\n")
        << Expected{4, 19200, 8, "E", 1} << "" << "COM4" << 19200 << QSerialPort::Data8
        << QSerialPort::EvenParity << QSerialPort::OneStop;
}

void StartUp::loadsTheSettingsFile()
{
    QFETCH(QByteArray, file);
    QFETCH(Expected, settings);
    QFETCH(QString, workingFolder);
    QFETCH(QString, deviceName);
    QFETCH(int, baudrate);
    QFETCH(QSerialPort::DataBits, databits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopbits);

    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    ProgramUnderTest program;
    TForm1& form = program.form1;

    NORVANE_CHECK(VerifyPortSettings(form.PortSettings, settings));
    QCOMPARE(form.txtOutputDir->text(), workingFolder);
    QCOMPARE(form.VaComm1.DeviceName(), deviceName);
    QCOMPARE(form.VaComm1.Baudrate(), baudrate);
    QCOMPARE(form.VaComm1.Databits(), databits);
    QCOMPARE(form.VaComm1.Parity(), parity);
    QCOMPARE(form.VaComm1.Stopbits(), stopbits);
    NORVANE_CHECK(VerifyIdle(form));
    QCOMPARE(ReadSettings(), file);
    QVERIFY(operatorAtBoxes.Seen().isEmpty());
}

void StartUp::badIntegerEndsTheStartUp_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Expected>("settings");

    const QByteArray tail = "[Settings]\nDefaultDir=/srv/kasa\n";
    QTest::newRow("BaudRate abc")
        << "[Com]\nPortNo=3\nBaudRate=abc\nDataBits=7\nParity=O\nStopBits=2\n" + tail
        << "'abc' is not a valid integer value." << Expected{3, 0, 0, "", 0};
    QTest::newRow("BaudRate empty")
        << "[Com]\nPortNo=3\nBaudRate=\nDataBits=7\nParity=O\nStopBits=2\n" + tail
        << "'' is not a valid integer value." << Expected{3, 0, 0, "", 0};
    QTest::newRow("PortNo with a trailing letter")
        << "[Com]\nPortNo=1x\nBaudRate=9600\n" + tail
        << "'1x' is not a valid integer value." << Expected{0, 0, 0, "", 0};
    QTest::newRow("StopBits as a fraction")
        << "[Com]\nPortNo=3\nBaudRate=9600\nDataBits=7\nParity=O\nStopBits=1.5\n" + tail
        << "'1.5' is not a valid integer value." << Expected{3, 9600, 7, "O", 0};
}

void StartUp::badIntegerEndsTheStartUp()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(Expected, settings);

    WriteSettings(file);
    ModalAnswerer operatorAtBoxes;
    operatorAtBoxes.ThenBox(QMessageBox::Ok);
    ProgramUnderTest program;
    TForm1& form = program.form1;

    QCOMPARE(operatorAtBoxes.Seen().size(), 1);
    const SeenModal& box = operatorAtBoxes.Seen().constFirst();
    QCOMPARE(box.caption, QStringLiteral("Quillmark Norvane"));
    QCOMPARE(box.text, message);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    NORVANE_CHECK(VerifyPortSettings(form.PortSettings, settings));
    // The steps after the failing one never ran.
    QCOMPARE(form.txtOutputDir->text(), QStringLiteral("c:"));
    QCOMPARE(form.VaComm1.DeviceName(), QStringLiteral("COM1"));
    QCOMPARE(form.VaComm1.Baudrate(), 19200);
    QCOMPARE(form.VaComm1.Databits(), QSerialPort::Data8);
    QCOMPARE(form.VaComm1.Parity(), QSerialPort::EvenParity);
    QCOMPARE(form.lstStatus->count(), 0);
    QVERIFY(form.pBar->isVisible());
    QCOMPARE(form.pBar->value(), 0);
    QVERIFY(!form.VaComm1.IsOpen());
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(ReadSettings(), file);
}

QTEST_MAIN(StartUp)
#include "tst_app_startup.moc"
