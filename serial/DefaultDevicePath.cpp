/*
 * Outside Windows, turns COM names into serial device paths by pattern alone, without checking
 * that the device exists.
 */
#include "serial/DefaultDevicePath.h"

#include <QRegularExpression>

namespace norvane {

QString defaultDevicePath(const QString& deviceName)
{
#ifdef Q_OS_WIN
    return deviceName;
#else
    // COM0, COM01 and com1 do not match and come back unchanged.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"));
    const QRegularExpressionMatch match = comName.match(deviceName);
    if (!match.hasMatch())
        return deviceName;
    // ttyS numbers start at 0, so COM3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
#endif
}

} // namespace norvane
