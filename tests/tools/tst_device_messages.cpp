/*
 * Checks the device's message builders and parsers byte for byte, from the length field and the
 * file name up to whole frames and the wake-up block. Qt Test calls a slot ending in _data first,
 * then runs its partner once for each row, which QFETCH reads by column name. Encoders and
 * decoders are compared with literal bytes and not just with each other, so a mistake made alike
 * on both sides still shows. The tests share no state and can run in any order.
 */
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
    void headerReplyCheckByte_data();
    void headerReplyCheckByte();
    void frameLayout_data();
    void frameLayout();
    void pluRecordBody();
    void sixByteMessage();
    void sixByteMessageWithAnotherLength_data();
    void sixByteMessageWithAnotherLength();
    void wakeUpBlock();
};

// The first byte holds the hundreds as a plain binary number, the second the remaining two decimal
// digits, one to a nibble: 512 is 5 hundreds and 12, so 05 12. With FF for 255 hundreds and 99 for
// the digits, 25599 is the most the field can hold. The explicit size of 2 is needed because
// QByteArray would otherwise end the literal at its first zero byte.
void TestDeviceMessages::lengthField_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("512") << 512 << QByteArray("\x05\x12", 2);
    QTest::newRow("37") << 37 << QByteArray("\x00\x37", 2);
    QTest::newRow("6") << 6 << QByteArray("\x00\x06", 2);
    QTest::newRow("100") << 100 << QByteArray("\x01\x00", 2);
    QTest::newRow("409") << 409 << QByteArray("\x04\x09", 2);
    QTest::newRow("largest") << 25599 << QByteArray("\xFF\x99", 2);
}

void TestDeviceMessages::lengthField()
{
    QFETCH(int, length);
    QFETCH(QByteArray, field);
    QCOMPARE(encodeLengthField(length), field);
    QCOMPARE(decodeLengthField(field[0], field[1]), length);
}

// Decoding does not refuse a nibble above nine but weighs it like any other: 01 0A is 100 + 0 * 10
// + 10 = 110, and 00 FF is 15 * 10 + 15 = 165.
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
    // The third name byte goes behind the point. Written in plain byte order, this name would come
    // out as AB3701CD.EF.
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
    // The full qualification is needed: inside the class, the test slot of the same name hides the
    // function that the using directive brings in.
    QCOMPARE(norvane::device::dataFileName(bytes), name);
    QCOMPARE(parseDataFileName(name), std::optional<NameBytes>(bytes));
    QCOMPARE(parseDataFileName(name.toLower()), std::optional<NameBytes>(bytes));
}

// Near misses of a valid name, each of which must give an empty optional. The trailing newline
// deserves its row because a regular expression ending in $ also matches just ahead of a final
// newline.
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
    // The two zero bytes fill the header up to 8. In the reply the same two places hold ETB and
    // the check byte, so the two messages differ even though their first six bytes agree.
    const QByteArray header = fileHeader(name);
    // STX, never EOT, ahead of the name bytes.
    QCOMPARE(header, QByteArray("\x02\x12\x37\x01\xAB\x0C\x00\x00", 8));
    QVERIFY(isRecordFile(name));
    // A PC that echoes the header instead of building its reply is caught.
    QVERIFY(header != expectedHeaderReply(header));
}

// For the first row, 12 ^ 37 ^ 01 ^ AB ^ 0C = 83 and 83 ^ 17 = 94. Its header ends in 55 66 to
// show that bytes 6 and 7 play no part in the reply. The all FF row catches a check byte that
// takes in byte 0: five FFs give FF ^ 17 = E8, while six would cancel out and leave 17.
void TestDeviceMessages::headerReplyCheckByte_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("1237AB0C.01") << QByteArray("\x02\x12\x37\x01\xAB\x0C\x55\x66", 8)
                                 << QByteArray("\x02\x12\x37\x01\xAB\x0C\x17\x94", 8);
    QTest::newRow("1A370B05.01") << QByteArray("\x02\x1A\x37\x01\x0B\x05\x00\x00", 8)
                                 << QByteArray("\x02\x1A\x37\x01\x0B\x05\x17\x35", 8);
    QTest::newRow("all zero") << QByteArray(8, '\0') << QByteArray("\x00\x00\x00\x00\x00\x00\x17\x17", 8);
    QTest::newRow("all FF") << QByteArray(8, '\xFF') << QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x17\xE8", 8);
}

// Header bytes 0 to 5, ETB, then the XOR of header bytes 1 to 5 and ETB.
void TestDeviceMessages::headerReplyCheckByte()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, reply);
    QCOMPARE(expectedHeaderReply(header), reply);
}

// The length field counts the whole frame, so a body of 4 gives 00 09 and a body of 507 fills 512.
// The body bytes of the first two rows, 03 0A 11 18, XOR to 0, which leaves 09 ^ 17 = 1E with ETB
// and 09 ^ 03 = 0A with ETX on the last frame.
void TestDeviceMessages::frameLayout_data()
{
    QTest::addColumn<int>("bodyLength");
    QTest::addColumn<bool>("last");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<char>("mark");
    QTest::addColumn<char>("check"); // the XOR of bytes 1 to the end mark
    QTest::newRow("short, not last") << 4 << false << QByteArray("\x00\x09", 2) << '\x17' << '\x1E';
    QTest::newRow("short, last") << 4 << true << QByteArray("\x00\x09", 2) << '\x03' << '\x0A';
    QTest::newRow("37 bytes") << 32 << false << QByteArray("\x00\x37", 2) << '\x17' << '\x20';
    QTest::newRow("full slot, last") << 507 << true << QByteArray("\x05\x12", 2) << '\x03' << '\xF4';
}

// STX, the length field, the body, the end mark and the check byte.
void TestDeviceMessages::frameLayout()
{
    QFETCH(int, bodyLength);
    QFETCH(bool, last);
    QFETCH(QByteArray, field);
    QFETCH(char, mark);
    QFETCH(char, check);
    QByteArray body(bodyLength, '\0');
    // The values wrap at 256, and as 7 is odd the 507-byte body holds every byte value. STX, ETX
    // and ETB must pass through buildFrame as they are, without escaping.
    for (int i = 0; i < bodyLength; ++i)
        body[i] = char(i * 7 + 3); // control bytes among the data
    const QByteArray frame = buildFrame(body, last);
    QCOMPARE(frame.size(), bodyLength + 5);
    QCOMPARE(frame[0], '\x02');
    QCOMPARE(frame.mid(1, 2), field);
    QCOMPARE(frame.mid(3, bodyLength), body);
    QCOMPARE(endMark(frame), mark);
    QCOMPARE(frame.back(), check);
}

// The PLU number is packed as six decimal digits, two to a byte, behind a zero byte. Shorter
// numbers are padded on the left, so 1234 becomes 00 12 34, and the record's data follows at once.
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
    // STX, length field 00 06, the data byte, ETX, and 00 ^ 06 ^ 99 ^ 03.
    QCOMPARE(message, QByteArray("\x02\x00\x06\x99\x03\x9C", 6));
    QVERIFY(isSixByteMessage(message));
}

// withLengthField puts in a length that need not be true, keeps the message at six bytes and works
// out the check byte anew: 05 ^ 12 ^ 99 ^ 03 = 8D for 512. Putting in the true length, 6, must
// give back the same message.
void TestDeviceMessages::sixByteMessageWithAnotherLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("message");
    // The check byte follows the length field: 00 ^ 99 ^ 99 ^ 03 and so on.
    QTest::newRow("99") << 99 << QByteArray("\x02\x00\x99\x99\x03\x03", 6);
    QTest::newRow("512") << 512 << QByteArray("\x02\x05\x12\x99\x03\x8D", 6);
    QTest::newRow("0") << 0 << QByteArray("\x02\x00\x00\x99\x03\x9A", 6);
    QTest::newRow("6, unchanged") << 6 << QByteArray("\x02\x00\x06\x99\x03\x9C", 6);
}

void TestDeviceMessages::sixByteMessageWithAnotherLength()
{
    QFETCH(int, length);
    QFETCH(QByteArray, message);
    QCOMPARE(norvane::device::withLengthField(norvane::device::sixByteMessage(char(0x99)), length), message);
}

// The block is 512 bytes with the carriage return at index 511, the same count and position that
// pcClosesThePort() in TestDevicePty reads off the line.
void TestDeviceMessages::wakeUpBlock()
{
    const QByteArray block = norvane::device::wakeUpBlock();
    QCOMPARE(block, QByteArray(511, '\0') + '\r');
}

QTEST_APPLESS_MAIN(TestDeviceMessages)
#include "tst_device_messages.moc"
