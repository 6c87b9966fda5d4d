// The settle time a line gets when kestro.ini names none, and the long quiet:
// slow lines need 24 character times, fast ones the 50 ms floor; a bad speed
// never gives a settle time of zero.
#include "session/SettleTime.h"

#include <QTest>

using namespace norvane;

class TestSessionSettleTime : public QObject {
    Q_OBJECT
private slots:
    void bitsPerCharacter_data();
    void bitsPerCharacter();
    void defaultSettle_data();
    void defaultSettle();
    void longQuiet_data();
    void longQuiet();
};

void TestSessionSettleTime::bitsPerCharacter_data()
{
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("bits");
    QTest::newRow("8E1") << 8 << int(QSerialPort::EvenParity) << int(QSerialPort::OneStop) << 11;
    QTest::newRow("8N1") << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << 10;
    QTest::newRow("7O2") << 7 << int(QSerialPort::OddParity) << int(QSerialPort::TwoStop) << 11;
    QTest::newRow("7N1") << 7 << int(QSerialPort::NoParity) << int(QSerialPort::OneStop) << 9;
    // One and a half stop bits count as two.
    QTest::newRow("8N1.5") << 8 << int(QSerialPort::NoParity) << int(QSerialPort::OneAndHalfStop) << 11;
}

void TestSessionSettleTime::bitsPerCharacter()
{
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, bits);
    QCOMPARE(norvane::bitsPerCharacter(QSerialPort::DataBits(dataBits), QSerialPort::Parity(parity),
                                       QSerialPort::StopBits(stopBits)),
             bits);
}

void TestSessionSettleTime::defaultSettle_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("settleMs");
    QTest::newRow("1200 8E1: 24 characters") << 1200 << 11 << 220;
    QTest::newRow("2400 8E1") << 2400 << 11 << 110;
    QTest::newRow("4800 8E1") << 4800 << 11 << 55;
    // 24 characters take 27.5 ms: the floor holds.
    QTest::newRow("9600 8E1: the floor") << 9600 << 11 << 50;
    QTest::newRow("38400 8N1") << 38400 << 10 << 50;
    // A part of a millisecond counts as a whole one: never shorter than the line needs.
    QTest::newRow("1200 7N1 rounded up") << 1200 << 9 << 180;
    QTest::newRow("4700 8N1 rounded up") << 4700 << 10 << 52;
    QTest::newRow("speed 0") << 0 << 11 << 50;
    QTest::newRow("negative speed") << -9600 << 11 << 50;
}

void TestSessionSettleTime::defaultSettle()
{
    QFETCH(int, baud);
    QFETCH(int, bits);
    QFETCH(int, settleMs);
    QCOMPARE(defaultSettleMs(baud, bits), settleMs);
}

void TestSessionSettleTime::longQuiet_data()
{
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<int>("headWaitMs");
    QTest::addColumn<int>("quietMs");
    QTest::newRow("the frame-head wait") << 50 << 500 << 500;
    QTest::newRow("a slow line's settle time is longer") << 220 << 100 << 220;
    QTest::newRow("no frame-head wait") << 50 << 0 << 50;
}

void TestSessionSettleTime::longQuiet()
{
    QFETCH(int, settleMs);
    QFETCH(int, headWaitMs);
    QFETCH(int, quietMs);
    QCOMPARE(longQuietMs(settleMs, headWaitMs), quietMs);
}

QTEST_GUILESS_MAIN(TestSessionSettleTime)
#include "tst_session_settle_time.moc"
