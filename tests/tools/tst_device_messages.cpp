#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DataFileName.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/LengthField.h"

#include <QTest>

using namespace norvane::device;

// The device's messages have the layout the PC reads them by.
class TestDeviceMessages : public QObject {
    Q_OBJECT
private slots:
    void lengthField_data();
    void lengthField();
    void lengthFieldDecodesNibblesAboveNine();
    void dataFileName_data();
    void dataFileName();
    void parseDataFileNameRefuses_data();
    void parseDataFileNameRefuses();
    void fileHeaderCarriesTheNameBytes();
    void headerReplyCheckByte();
    void frameLayout_data();
    void frameLayout();
    void pluRecordBody();
    void sixByteMessage();
    void wakeUpBlock();
};

void TestDeviceMessages::lengthField_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("512") << 512 << QByteArray("\x05\x12", 2);
    QTest::newRow("37") << 37 << QByteArray("\x00\x37", 2);
    QTest::newRow("6") << 6 << QByteArray("\x00\x06", 2);
    QTest::newRow("100") << 100 << QByteArray("\x01\x00", 2);
    QTest::newRow("409") << 409 << QByteArray("\x04\x09", 2);
    QTest::newRow("largest") << MaxLengthFieldValue << QByteArray("\xFF\x99", 2);
}

void TestDeviceMessages::lengthField()
{
    QFETCH(int, length);
    QFETCH(QByteArray, field);
    QCOMPARE(encodeLengthField(length), field);
    QCOMPARE(decodeLengthField(field[0], field[1]), length);
}

void TestDeviceMessages::lengthFieldDecodesNibblesAboveNine()
{
    QCOMPARE(decodeLengthField(0x01, 0x0A), 110);
    QCOMPARE(decodeLengthField(0x00, char(0xFF)), 165);
}

void TestDeviceMessages::dataFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::newRow("record file") << "1A370B05.01" << QByteArray("\x1A\x37\x01\x0B\x05", 5);
    QTest::newRow("extension is the middle byte") << "AB37CDEF.01" << QByteArray("\xAB\x37\x01\xCD\xEF", 5);
    QTest::newRow("zeros") << "00000000.00" << QByteArray(5, '\0');
    QTest::newRow("high bytes") << "FFFEFCFB.FD" << QByteArray("\xFF\xFE\xFD\xFC\xFB", 5);
}

void TestDeviceMessages::dataFileName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, nameBytes);
    NameBytes bytes;
    for (int i = 0; i < 5; ++i)
        bytes[i] = quint8(nameBytes[i]);
    QCOMPARE(norvane::device::dataFileName(bytes), name);
    QCOMPARE(parseDataFileName(name), std::optional<NameBytes>(bytes));
    QCOMPARE(parseDataFileName(name.toLower()), std::optional<NameBytes>(bytes));
}

void TestDeviceMessages::parseDataFileNameRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("no point") << "1A370B0501";
    QTest::newRow("short") << "1A370B0.01";
    QTest::newRow("long extension") << "1A370B05.011";
    QTest::newRow("not hex") << "1A370G05.01";
    QTest::newRow("path") << "../1A370B05.01";
    QTest::newRow("trailing newline") << "1A370B05.01\n";
}

void TestDeviceMessages::parseDataFileNameRefuses()
{
    QFETCH(QString, text);
    QVERIFY(!parseDataFileName(text));
}

void TestDeviceMessages::fileHeaderCarriesTheNameBytes()
{
    const NameBytes name{0x12, 0x37, 0x01, 0xAB, 0x0C};
    const QByteArray header = fileHeader(name);
    QCOMPARE(header.size(), FileHeaderLength);
    QCOMPARE(header.mid(1, 5), QByteArray("\x12\x37\x01\xAB\x0C", 5));
    QVERIFY(isRecordFile(name));
    QVERIFY(header[0] != control::EOT);
    // A PC that echoes the header instead of building its reply is caught.
    QVERIFY(header != expectedHeaderReply(header));
}

void TestDeviceMessages::headerReplyCheckByte()
{
    const QByteArray header("\x02\x12\x37\x01\xAB\x0C\x55\x66", 8);
    QCOMPARE(expectedHeaderReply(header), QByteArray("\x02\x12\x37\x01\xAB\x0C\x17\x94", 8));
}

void TestDeviceMessages::frameLayout_data()
{
    QTest::addColumn<int>("bodyLength");
    QTest::addColumn<bool>("last");
    QTest::newRow("short, not last") << 4 << false;
    QTest::newRow("short, last") << 4 << true;
    QTest::newRow("37 bytes") << 32 << false;
    QTest::newRow("full slot, last") << MaxFrameLength - FrameOverhead << true;
}

void TestDeviceMessages::frameLayout()
{
    QFETCH(int, bodyLength);
    QFETCH(bool, last);
    QByteArray body(bodyLength, '\0');
    for (int i = 0; i < bodyLength; ++i)
        body[i] = char(i * 7 + 3); // control bytes among the data
    const QByteArray frame = buildFrame(body, last);
    QCOMPARE(frame.size(), bodyLength + FrameOverhead);
    QCOMPARE(decodeLengthField(frame[1], frame[2]), int(frame.size()));
    QCOMPARE(frame.mid(3, bodyLength), body);
    QCOMPARE(endMark(frame), last ? control::ETX : control::ETB);
    char check = 0;
    for (qsizetype i = 1; i < frame.size() - 1; ++i)
        check ^= frame[i];
    QCOMPARE(frame.back(), check);
}

void TestDeviceMessages::pluRecordBody()
{
    const QByteArray body = norvane::device::pluRecordBody(1234, "xy");
    QCOMPARE(body, QByteArray("\x00\x00\x12\x34xy", 6));
    // In the frame, byte 3 is 0 and bytes 4 to 6 give the PLU number.
    const QByteArray frame = buildFrame(norvane::device::pluRecordBody(987654, {}), false);
    QCOMPARE(frame.mid(3, 4), QByteArray("\x00\x98\x76\x54", 4));
}

void TestDeviceMessages::sixByteMessage()
{
    const QByteArray message = norvane::device::sixByteMessage(char(0x99));
    QCOMPARE(message.size(), SixByteMessageLength);
    QVERIFY(isSixByteMessage(message));
    QCOMPARE(decodeLengthField(message[1], message[2]), SixByteMessageLength);
}

void TestDeviceMessages::wakeUpBlock()
{
    const QByteArray block = norvane::device::wakeUpBlock();
    QCOMPARE(block.size(), WakeUpBlockLength);
    QCOMPARE(block.back(), control::CR);
}

QTEST_APPLESS_MAIN(TestDeviceMessages)
#include "tst_device_messages.moc"
