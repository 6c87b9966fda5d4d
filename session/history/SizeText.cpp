/*
 * Formats a byte count, choosing the unit before rounding: 1048575 bytes give "1024.0 kB", one
 * more gives "1.0 MB".
 */
#include "session/history/SizeText.h"

namespace norvane::history {

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 kB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace norvane::history
