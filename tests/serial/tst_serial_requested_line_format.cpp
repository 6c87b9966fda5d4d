// The data bits and the parity the operator chooses reach the device. A
// pseudo-terminal runs 8N1 whatever it is asked (and reads back so, between
// the port's settings calls), so what the port asks of the system is recorded
// on its way: this program's own tcsetattr stands in front of the C library's,
// keeps every control mode asked for, and passes it on.
#include "OpenOn.h"

#include "serial/SerialLine.h"

#include <QList>
#include <QTest>

#include <algorithm>

#include <dlfcn.h>
#include <termios.h>

namespace {

QList<tcflag_t> g_asked;

} // namespace

extern "C" int tcsetattr(int fd, int actions, const termios* settings)
{
    using Real = int (*)(int, int, const termios*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "tcsetattr"));
    g_asked.append(settings->c_cflag);
    return real(fd, actions, settings);
}

using namespace norvane;
using norvane::test::DevicePty;

class RequestedLineFormat : public QObject {
    Q_OBJECT
private slots:
    void dataBitsAndParityAreAskedFor_data();
    void dataBitsAndParityAreAskedFor();
};

void RequestedLineFormat::dataBitsAndParityAreAskedFor_data()
{
    QTest::addColumn<QSerialPort::DataBits>("dataBits");
    QTest::addColumn<QSerialPort::Parity>("parity");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");
    QTest::addColumn<int>("size");      // CS7 or CS8
    QTest::addColumn<bool>("parityOn"); // PARENB
    QTest::addColumn<bool>("odd");      // PARODD
    QTest::newRow("7O2") << QSerialPort::Data7 << QSerialPort::OddParity << QSerialPort::TwoStop << int(CS7) << true << true;
    QTest::newRow("8E1") << QSerialPort::Data8 << QSerialPort::EvenParity << QSerialPort::OneStop << int(CS8) << true << false;
    QTest::newRow("8N1") << QSerialPort::Data8 << QSerialPort::NoParity << QSerialPort::OneStop << int(CS8) << false << false;
    QTest::newRow("7E1") << QSerialPort::Data7 << QSerialPort::EvenParity << QSerialPort::OneStop << int(CS7) << true << false;
}

void RequestedLineFormat::dataBitsAndParityAreAskedFor()
{
    QFETCH(QSerialPort::DataBits, dataBits);
    QFETCH(QSerialPort::Parity, parity);
    QFETCH(QSerialPort::StopBits, stopBits);
    QFETCH(int, size);
    QFETCH(bool, parityOn);
    QFETCH(bool, odd);

    DevicePty pty(DevicePty::Slave::Held);
    QVERIFY(pty.isValid());
    SerialLine port;
    port.setDataBits(dataBits);
    port.setParity(parity);
    port.setStopBits(stopBits);
    g_asked.clear();
    openOn(port, pty);
    QVERIFY(!g_asked.isEmpty());

    // Each setting is asked for at least once.
    const auto askedAtSomePoint = [](tcflag_t mask, tcflag_t value) {
        return std::any_of(g_asked.cbegin(), g_asked.cend(), [&](tcflag_t c) { return (c & mask) == value; });
    };
    QVERIFY(askedAtSomePoint(CSIZE, tcflag_t(size)));
    QVERIFY(askedAtSomePoint(PARENB | PARODD, (parityOn ? PARENB : 0) | (odd ? PARODD : 0)));
    QVERIFY(askedAtSomePoint(CSTOPB, stopBits == QSerialPort::TwoStop ? CSTOPB : 0));
}

QTEST_GUILESS_MAIN(RequestedLineFormat)
#include "tst_serial_requested_line_format.moc"
