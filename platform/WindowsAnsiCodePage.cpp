/*
 * Converts between UTF-16 and the Windows ANSI code page, calling the system twice each time: once
 * for the length, once for the text.
 */
#include "platform/AnsiCodePage.h"

#include <qt_windows.h>

namespace norvane {

// False where Windows is set to use UTF-8 as its ANSI code page.
bool hasAnsiCodePage()
{
    return ::GetACP() != CP_UTF8;
}

QString fromAnsi(const QByteArray& bytes)
{
    // The system call treats a length of zero as an error.
    if (bytes.isEmpty())
        return QString();
    const int length = ::MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(length, Qt::Uninitialized);
    ::MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()),
                          reinterpret_cast<wchar_t*>(text.data()), length);
    return text;
}

bool toAnsi(const QString& text, QByteArray* bytes)
{
    if (text.isEmpty()) {
        bytes->clear();
        return true;
    }
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    // No best fit: "ł" must not quietly become "l".
    BOOL lost = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0,
                                             nullptr, &lost);
    // Under code page 1252, which has no "ł", this returns false and leaves bytes untouched; under
    // 1250 the letter passes.
    if (length <= 0 || lost)
        return false;
    QByteArray encoded(length, Qt::Uninitialized);
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), encoded.data(), length, nullptr,
                          &lost);
    if (lost)
        return false;
    *bytes = encoded;
    return true;
}

} // namespace norvane
