/*
 * Both conversions are plain UTF-8; fromAnsi turns invalid bytes into U+FFFD rather than failing.
 */
#include "platform/AnsiCodePage.h"

namespace norvane {

bool hasAnsiCodePage()
{
    return false;
}

QString fromAnsi(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

bool toAnsi(const QString& text, QByteArray* bytes)
{
    *bytes = text.toUtf8();
    return true;
}

} // namespace norvane
