#pragma once

#include <QString>

#include <stdexcept>

namespace norvane {

// Raised for a text that is not an integer; what() is "'TEXT' is not a valid
// integer value" in UTF-8, TEXT being the text as given.
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString& text);
};

// Converts text to a signed 32-bit integer: leading blanks (spaces, tabs), an
// optional '+' or '-', then decimal digits, or hexadecimal digits of either
// case after "$", "x" or "0x" (the prefix in either case). Nothing may follow
// the digits, trailing blanks included. Raises ConvertError for any other
// text, the empty text and a value outside -2147483648..2147483647.
int strToInt(const QString& text);

} // namespace norvane
