// Every value of the line values table reaches each of its readers: the
// settings dialog offers it at its place and gives it back, the serial
// binding applies it, the help text names it; values beside the table are
// offered by none of them.
#include "app/PortDialog.h"
#include "cli/HelpText.h"
#include "lineformat/LineValues.h"
#include "serial/ApplyPortSettings.h"
#include "serial/SerialLine.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

using namespace norvane;

namespace {

// The starting point of eachValue. All five values are ones the dialog lists, so a row changes one
// field and leaves the other four valid: "parity O" gives COM1, 19200, 8, O, 1.
PortSettings known()
{
    PortSettings settings;
    settings.portNo = 1;
    settings.baudRate = 19200;
    settings.dataBits = 8;
    settings.parity = QStringLiteral("E");
    settings.stopBits = 1;
    return settings;
}

// The object names tie the dialog to this test. findChild gives null when no QComboBox has the
// name, so a renamed box needs its new name here too.
QComboBox* list(PortDialog& dialog, const QString& name)
{
    return dialog.findChild<QComboBox*>(name);
}

// Keeps the order of the box, so comparing the result checks places and count as well as texts.
QStringList items(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data partner first to fill its rows.
class TestLineValues : public QObject {
    Q_OBJECT
private slots:
    void readersShowTheTable();
    void eachValue_data();
    void eachValue();
    void portNames_data();
    void portNames();
};

// The expected texts are written out, not built from the table. A value added, dropped or moved
// there fails here until the texts follow, whereas eachValue takes its offered rows from the table
// itself.
void TestLineValues::readersShowTheTable()
{
    const QString help = cli::helpText();
    QVERIFY2(help.contains("  --port COMn|ŚCIEŻKA     COM1 do COM9 (urządzenie z sekcji [Ports]) albo\n"), qPrintable(help));
    QVERIFY(help.contains("  --baud N                1200, 2400, 4800, 9600, 19200 albo 38400\n"));
    QVERIFY(help.contains("  --data-bits N           7 albo 8\n"));
    QVERIFY(help.contains("  --parity E|O|N          parzystość: parzysta, nieparzysta, brak\n"));
    QVERIFY(help.contains("  --stop-bits N           1 albo 2\n"));

    PortDialog dialog;
    QCOMPARE(items(list(dialog, "portBox")),
             QStringList({"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"}));
    QCOMPARE(items(list(dialog, "speedBox")), QStringList({"1200", "2400", "4800", "9600", "19200", "38400"}));
    QCOMPARE(items(list(dialog, "dataBitsBox")), QStringList({"7", "8"}));
    QCOMPARE(items(list(dialog, "parityBox")), QStringList({"E", "O", "N"}));
    QCOMPARE(items(list(dialog, "stopBitsBox")), QStringList({"1", "2"}));
}

// member: which setting; value: its text; offered: whether the table holds it.
void TestLineValues::eachValue_data()
{
    // QFETCH finds a column by this name and type. The member text is also the first half of a
    // box's object name: "dataBits" leads to "dataBitsBox".
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("offered");
    for (int number : PortNumbers)
        QTest::addRow("port %d", number) << "port" << QString::number(number) << true;
    // Rows that are not offered are written by hand; 0 and 10 lie just outside COM1 to COM9.
    QTest::newRow("port 0") << "port" << "0" << false;
    QTest::newRow("port 10") << "port" << "10" << false;
    for (int rate : BaudRates)
        QTest::addRow("speed %d", rate) << "speed" << QString::number(rate) << true;
    QTest::newRow("speed 115200") << "speed" << "115200" << false;
    for (int bits : DataBitValues)
        QTest::addRow("data bits %d", bits) << "dataBits" << QString::number(bits) << true;
    QTest::newRow("data bits 6") << "dataBits" << "6" << false;
    for (const char* letter : ParityLetters)
        QTest::addRow("parity %s", letter) << "parity" << QString::fromLatin1(letter) << true;
    // The letter counts in upper case only.
    QTest::newRow("parity e") << "parity" << "e" << false;
    for (int bits : StopBitValues)
        QTest::addRow("stop bits %d", bits) << "stopBits" << QString::number(bits) << true;
    QTest::newRow("stop bits 3") << "stopBits" << "3" << false;
}

void TestLineValues::eachValue()
{
    QFETCH(QString, member);
    QFETCH(QString, value);
    QFETCH(bool, offered);
    PortSettings settings = known();
    if (member == "port")
        settings.portNo = value.toInt();
    else if (member == "speed")
        settings.baudRate = value.toInt();
    else if (member == "dataBits")
        settings.dataBits = value.toInt();
    else if (member == "parity")
        settings.parity = value;
    else
        settings.stopBits = value.toInt();

    // The dialog: a value it offers is shown and given back as it came; any
    // other shows the list as it was (the port list empty).
    PortDialog dialog;
    // Gives every list a known choice first, so that a value it does not offer has something to
    // leave in place: after data bits 6 the box must not show "6".
    dialog.setPortSettings(known());
    dialog.setPortSettings(settings);
    const QComboBox* box = list(dialog, member + "Box");
    const QString shown = box->currentText();
    if (offered) {
        // Only the port list dresses its value up: 3 is shown as "COM3", while 9600 stays "9600".
        QCOMPARE(shown, member == "port" ? QStringLiteral("COM") + value : value);
        // The shown "COM3" has to come back as the number 3.
        QCOMPARE(dialog.portSettings().portNo, settings.portNo);
        QCOMPARE(dialog.portSettings().parity, settings.parity);
    } else if (member == "port") {
        QCOMPARE(box->currentIndex(), -1);
    } else {
        QVERIFY2(shown != value, qPrintable(shown));
    }

    // The serial binding: a value of the table reaches the port, any other
    // leaves it as it was.
    SerialLine port;
    applyPortSettings(port, known(), [] { QFAIL("known settings refused"); });
    // A value beside the table is passed over without the callback. With speed 115200 the port
    // keeps 19200 and refused stays false.
    bool refused = false;
    applyPortSettings(port, settings, [&] { refused = true; });
    QVERIFY(!refused);
    const PortSettings applied = offered ? settings : known();
    QCOMPARE(port.deviceName(), comPortName(applied.portNo));
    QCOMPARE(port.baudRate(), applied.baudRate);
    // The casts work because QSerialPort numbers its values by their meaning: Data7 is 7, Data8 is
    // 8, OneStop is 1, TwoStop is 2.
    QCOMPARE(int(port.dataBits()), applied.dataBits);
    QCOMPARE(int(port.stopBits()), applied.stopBits);
    // Parity has no such number, so the letter is translated by hand.
    const QSerialPort::Parity parity = applied.parity == "E" ? QSerialPort::EvenParity
                                       : applied.parity == "O" ? QSerialPort::OddParity
                                                               : QSerialPort::NoParity;
    QCOMPARE(port.parity(), parity);
}

// The names of the known ports, as the command line takes them.
void TestLineValues::portNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("com9, lower case") << "com9" << 9;
    // 0 stands for "not a known port", which is free for that use because COM0 is none either.
    // COM01 shows that a leading zero is not accepted.
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM10") << "COM10" << 0;
    QTest::newRow("COM01") << "COM01" << 0;
    QTest::newRow("COM") << "COM" << 0;
    QTest::newRow("a device path") << "/dev/ttyUSB0" << 0;
}

void TestLineValues::portNames()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QCOMPARE(comPortNumber(name), number);
    // The way back is checked for known ports only, and without regard to case: "com9" gives 9,
    // and 9 gives "COM9".
    if (number > 0)
        QCOMPARE(comPortName(number).compare(name, Qt::CaseInsensitive), 0);
}

// Makes a QApplication, which the dialog's widgets need before they can be created.
QTEST_MAIN(TestLineValues)
#include "tst_lineformat_line_values.moc"
