/*
 * Opens a serial line on a pseudo-terminal and reads the terminal settings back from the slave
 * side, so the checks see what the system holds, not what the port object remembers. Speed and
 * stop bits vary by row, while raw mode and the absence of flow control must hold for each. A
 * separate table checks how a device name becomes a path.
 */
#include "OpenOn.h"

#include "serial/DefaultDevicePath.h"
#include "serial/SerialLine.h"

#include <QTest>

using namespace norvane;
using norvane::test::DevicePty;

class LineSettings : public QObject {
    Q_OBJECT

private slots:
    void reachTheDevice_data();
    void reachTheDevice();
    void defaultDevicePath_data();
    void defaultDevicePath();
};

void LineSettings::reachTheDevice_data()
{
    QTest::addColumn<qint32>("baudrate");
    // Holds the termios constant, which need not equal the rate in bits per second.
    QTest::addColumn<int>("speed");
    QTest::addColumn<QSerialPort::StopBits>("stopbits");

    QTest::newRow("1200 1") << 1200 << int(B1200) << QSerialPort::OneStop;
    QTest::newRow("2400 2") << 2400 << int(B2400) << QSerialPort::TwoStop;
    QTest::newRow("4800 1") << 4800 << int(B4800) << QSerialPort::OneStop;
    QTest::newRow("9600 2") << 9600 << int(B9600) << QSerialPort::TwoStop;
    QTest::newRow("19200 1") << 19200 << int(B19200) << QSerialPort::OneStop;
    QTest::newRow("38400 2") << 38400 << int(B38400) << QSerialPort::TwoStop;
}

void LineSettings::reachTheDevice()
{
    QFETCH(qint32, baudrate);
    QFETCH(int, speed);
    QFETCH(QSerialPort::StopBits, stopbits);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    // Set while the port is closed, so it is open() that has to carry the values to the device.
    port.setBaudRate(baudrate);
    port.setStopBits(stopbits);
    openOn(port, pty);

    const termios line = pty.slaveSettings();
    QCOMPARE(int(cfgetispeed(&line)), speed);
    QCOMPARE(int(cfgetospeed(&line)), speed);
    QCOMPARE(bool(line.c_cflag & CSTOPB), stopbits == QSerialPort::TwoStop);
    QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF | IXANY), tcflag_t(0));
    // Raw: every byte passes as it is, nothing is echoed, translated or
    // taken as a signal or line edit.
    QCOMPARE(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(line.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | PARMRK), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
    // CREAD turns the receiver on; CLOCAL ignores the modem control lines, so a cable without them
    // still works.
    QCOMPARE(line.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
}

void LineSettings::defaultDevicePath_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("path");

#ifdef Q_OS_WIN
    QTest::newRow("COM1") << "COM1" << "COM1";
    QTest::newRow("COM9") << "COM9" << "COM9";
#else
    // COM numbers start at 1 and ttyS numbers at 0. COM12 gives ttyS11, so the whole number
    // counts, not just one digit.
    QTest::newRow("COM1") << "COM1" << "/dev/ttyS0";
    QTest::newRow("COM9") << "COM9" << "/dev/ttyS8";
    QTest::newRow("COM12") << "COM12" << "/dev/ttyS11";
    QTest::newRow("not a COM name") << "/dev/ttyUSB0" << "/dev/ttyUSB0";
#endif
}

void LineSettings::defaultDevicePath()
{
    QFETCH(QString, deviceName);
    QFETCH(QString, path);
    // Needs the qualifier: inside this class the plain name finds the test method.
    QCOMPARE(norvane::defaultDevicePath(deviceName), path);
}

QTEST_GUILESS_MAIN(LineSettings)
#include "tst_serial_line_settings.moc"
