/*
 * Applies stored port settings to a serial line and checks which of them take effect. Each row
 * feeds a list of settings, in order, to one fresh port and compares the five resulting values, so
 * a row can show both what is set and what survives from an earlier call. An unrecognised value
 * leaves the port's current one as it was and is not reported through the error callback. The last
 * test applies settings to a port that is open.
 */
#include "OpenOn.h"

#include "serial/ApplyPortSettings.h"
#include "serial/SerialLine.h"
#include "tests/support/PortSettingsTesting.h"

#include <QTest>

using namespace norvane;
using norvane::test::DevicePty;

namespace {

// Takes the values in the order port, baud rate, data bits, parity, stop bits, so settings(3,
// 9600, 7, "O", 2) reads as COM3 at 9600 7O2.
PortSettings settings(int portNo, int baudRate, int dataBits, const QString& parity, int stopBits)
{
    PortSettings settings;
    settings.portNo = portNo;
    settings.baudRate = baudRate;
    settings.dataBits = dataBits;
    settings.parity = parity;
    settings.stopBits = stopBits;
    return settings;
}

} // namespace

class ApplyPortSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void setsRecognisedValuesOnly_data();
    void setsRecognisedValuesOnly();
    void closesAnOpenPort();
};

void ApplyPortSettingsTest::setsRecognisedValuesOnly_data()
{
    QTest::addColumn<QList<PortSettings>>("applied");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<qint32>("baudrate");
    QTest::addColumn<QSerialPort::DataBits>("databits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopbits");

    // The state of a new port, 19200 8E1 on COM1, which rows with unknown values fall back on.
    QTest::newRow("nothing applied")
        << QList<PortSettings>{}
        << "COM1" << 19200 << QSerialPort::Data8 << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("odd")
        << QList<PortSettings>{settings(3, 9600, 7, "O", 2)}
        << "COM3" << 9600 << QSerialPort::Data7 << QSerialPort::OddParity << QSerialPort::TwoStop;
    QTest::newRow("none")
        << QList<PortSettings>{settings(9, 1200, 8, "N", 1)}
        << "COM9" << 1200 << QSerialPort::Data8 << QSerialPort::NoParity << QSerialPort::OneStop;
    // Even parity is also the starting value, so "N" goes first; otherwise an ignored "E" would
    // pass unnoticed.
    QTest::newRow("even after none")
        << QList<PortSettings>{settings(2, 2400, 7, "N", 2), settings(5, 38400, 8, "E", 1)}
        << "COM5" << 38400 << QSerialPort::Data8 << QSerialPort::EvenParity << QSerialPort::OneStop;
    QTest::newRow("unknown values after start-up")
        << QList<PortSettings>{settings(0, 57600, 6, "e", 3)}
        << "COM1" << 19200 << QSerialPort::Data8 << QSerialPort::EvenParity << QSerialPort::OneStop;
    // All five values of the second entry are unknown, port 10 and lower-case "e" among them, so
    // the result is exactly the first entry.
    QTest::newRow("unknown values keep earlier ones")
        << QList<PortSettings>{settings(4, 4800, 7, "O", 2), settings(10, 57600, 9, "e", 0)}
        << "COM4" << 4800 << QSerialPort::Data7 << QSerialPort::OddParity << QSerialPort::TwoStop;
    // A trailing space or an empty string makes the parity unknown, so the "O" from the first
    // entry stays.
    QTest::newRow("parity must be exactly one letter")
        << QList<PortSettings>{settings(6, 4800, 7, "O", 1), settings(6, 4800, 7, "N ", 1),
                               settings(6, 4800, 7, "", 1)}
        << "COM6" << 4800 << QSerialPort::Data7 << QSerialPort::OddParity << QSerialPort::OneStop;
    // One unknown value does not hold back the rest: 115200 is skipped and 19200 stays, while
    // port, parity and stop bits change.
    QTest::newRow("each value on its own")
        << QList<PortSettings>{settings(7, 115200, 8, "N", 2)}
        << "COM7" << 19200 << QSerialPort::Data8 << QSerialPort::NoParity << QSerialPort::TwoStop;
}

void ApplyPortSettingsTest::setsRecognisedValuesOnly()
{
    QFETCH(QList<PortSettings>, applied);
    QFETCH(QString, deviceName);
    QFETCH(qint32, baudrate);
    QFETCH(QSerialPort::DataBits, databits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopbits);

    SerialLine port;
    int errors = 0;
    for (const PortSettings& settings : applied)
        applyPortSettings(port, settings, [&errors] { ++errors; });

    // Stays 0 in the rows with unknown values too, since those are skipped silently.
    QCOMPARE(errors, 0);
    QCOMPARE(port.deviceName(), deviceName);
    QCOMPARE(port.baudRate(), baudrate);
    QCOMPARE(port.dataBits(), databits);
    QCOMPARE(port.parity(), parity);
    QCOMPARE(port.stopBits(), stopbits);
}

void ApplyPortSettingsTest::closesAnOpenPort()
{
    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    openOn(port, pty);

    int errors = 0;
    applyPortSettings(port, settings(2, 9600, 8, "N", 1), [&errors] { ++errors; });
    QCOMPARE(errors, 0);
    // Applying settings closes the port and does not open it again, so a caller that wants to go
    // on has to call open() itself.
    QVERIFY(!port.isOpen());
    QCOMPARE(port.deviceName(), QStringLiteral("COM2"));
}

QTEST_GUILESS_MAIN(ApplyPortSettingsTest)
#include "tst_serial_apply_port_settings.moc"
