/*
 * Checks strToInt with two tables: texts that must give a certain int, and texts that must raise
 * ConvertError with the text quoted in the message. Accepted is a run of leading blanks, an
 * optional sign, an optional hex prefix ($, x or 0x) and then digits up to the end of the text.
 */
#include "settings/StrToInt.h"

#include <QTest>

using namespace norvane;

class TestStrToInt : public QObject {
    Q_OBJECT

private slots:
    void converts_data();
    void converts();
    void rejects_data();
    void rejects();
};

void TestStrToInt::converts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("digits") << "19200" << 19200;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("leading zeros") << "007" << 7;
    QTest::newRow("leading blank") << " 12" << 12;
    QTest::newRow("leading blanks and tab") << " \t 12" << 12;
    QTest::newRow("minus") << "-5" << -5;
    QTest::newRow("plus") << "+7" << 7;
    QTest::newRow("blank then sign") << "  -5" << -5;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("largest") << "2147483647" << 2147483647;
    // Written as a sum because 2147483648 does not fit an int, and the minus sign would be applied
    // only after the literal.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
    // The range limits the value, not the number of digits.
    QTest::newRow("many leading zeros") << "0000000000002147483647" << 2147483647;
    QTest::newRow("dollar") << "$1F" << 31;
    QTest::newRow("dollar lower") << "$1f" << 31;
    QTest::newRow("0x") << "0x1f" << 31;
    QTest::newRow("0X") << "0X1F" << 31;
    QTest::newRow("x") << "x10" << 16;
    QTest::newRow("X") << "X10" << 16;
    QTest::newRow("minus hex") << "-$10" << -16;
    QTest::newRow("plus hex") << "+0x10" << 16;
    QTest::newRow("blank hex") << " $A" << 10;
    QTest::newRow("largest hex") << "$7FFFFFFF" << 2147483647;
    // The sign counts before the range check: with the minus this is the smallest int, while
    // $80000000 alone is rejected as too large. Hex digits are a magnitude, not a bit pattern, so
    // $FFFFFFFF is not -1.
    QTest::newRow("smallest hex") << "-$80000000" << int(-2147483647 - 1);
}

void TestStrToInt::converts()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(strToInt(text), expected);
}

void TestStrToInt::rejects_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("trailing blank") << "1 ";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("letters") << "abc";
    QTest::newRow("inner blank") << "1 2";
    QTest::newRow("blank after sign") << "- 5";
    QTest::newRow("sign only") << "-";
    QTest::newRow("two signs") << "--5";
    QTest::newRow("decimal point") << "1.5";
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("too small") << "-2147483649";
    // Exceeds even 64 bits, so an overflow while summing up the digits must be noticed too.
    QTest::newRow("far too large") << "99999999999999999999";
    QTest::newRow("hex too large") << "$80000000";
    QTest::newRow("hex all ones") << "$FFFFFFFF";
    QTest::newRow("hex too small") << "-$80000001";
    QTest::newRow("dollar only") << "$";
    QTest::newRow("0x only") << "0x";
    QTest::newRow("x only") << "x";
    QTest::newRow("hex digit in decimal") << "1F";
    QTest::newRow("bad hex digit") << "$1G";
    QTest::newRow("hex prefix twice") << "0x$1";
    QTest::newRow("sign after prefix") << "$-1";
    QTest::newRow("blank after prefix") << "$ 1";
    QTest::newRow("C octal-looking hex") << "00x1";
    // Unicode counts these as digits, but only 0 to 9 are accepted.
    QTest::newRow("non-ascii digits") << QString::fromUtf8("١٢");
    QTest::newRow("full-width digits") << QString::fromUtf8("１２");
    QTest::newRow("polish text") << QString::fromUtf8("zażółć");
}

void TestStrToInt::rejects()
{
    QFETCH(QString, text);
    try {
        strToInt(text);
        QFAIL("No error");
    } catch (const ConvertError& e) {
        // The text appears unchanged, blanks included.
        QCOMPARE(QString::fromUtf8(e.what()), "'" + text + "' is not a valid integer value");
    }
}

QTEST_GUILESS_MAIN(TestStrToInt)
#include "tst_settings_str_to_int.moc"
