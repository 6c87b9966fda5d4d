/*
 * Converts text to an int in one pass over a view: blanks, sign, base prefix, then digits gathered
 * in 64 bits and checked against the int range. A failure at any stage raises ConvertError with
 * the whole original text.
 */
#include "settings/StrToInt.h"

#include <QStringView>

#include <cstdint>
#include <limits>

namespace norvane {

namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    // Also turns away hexadecimal letters in a decimal number: 'a' is 10, which is not below base
    // 10.
    return digit < base ? digit : -1;
}

} // namespace

ConvertError::ConvertError(const QString& text)
    : std::runtime_error(("'" + text + "' is not a valid integer value").toStdString())
{
}

int strToInt(const QString& text)
{
    QStringView rest(text);
    while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
        rest = rest.mid(1);

    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'+' || rest.front() == u'-')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }

    int base = 10;
    if (rest.startsWith(u'$') || rest.startsWith(u'x', Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(1);
    } else if (rest.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        rest = rest.mid(2);
    }

    // Stops texts such as "-" or "$", which have a sign or prefix but no digits.
    if (rest.isEmpty())
        throw ConvertError(text);

    // The magnitude may reach 2^31 for the most negative value.
    const std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    for (const QChar c : rest) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            throw ConvertError(text);
        magnitude = magnitude * base + digit;
        // Checked after each digit, so the 64-bit sum cannot overflow however long the text is.
        // "$FFFFFFFF" is 4294967295 and is refused, not wrapped to -1.
        if (magnitude > limit)
            throw ConvertError(text);
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

} // namespace norvane
