#include "serial/SystemPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace norvane {

namespace {

QString hex4(quint16 value)
{
    // Zero padding keeps the width fixed: 0x403 gives "0403".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

} // namespace

QMap<QString, QStringList> stableDeviceNames(const QString& folder)
{
    QMap<QString, QStringList> names;
    // QDir::System is needed because device nodes are not regular files. Sorting by name fixes
    // which link comes first, the one preferredName() returns.
    const QFileInfoList links =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
        // Empty for a link whose target no longer exists; such a link is left out.
        const QString device = link.canonicalFilePath();
        if (link.isSymLink() && !device.isEmpty())
            names[device] << link.absoluteFilePath();
    }
    return names;
}

QString canonicalDevicePath(const QString& path)
{
#ifdef Q_OS_WIN
    // A port's name however it is spelt: "\\.\com14" and "COM14" are one port.
    QString name = path;
    if (name.startsWith(QLatin1String("\\\\.\\")))
        name.remove(0, 4);
    if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')))
        return name.toUpper();
#endif
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QList<SystemPort> systemSerialPorts()
{
    const QMap<QString, QStringList> stableNames = stableDeviceNames();
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });
    QList<SystemPort> found;
    for (const QSerialPortInfo& info : ports) {
        SystemPort port;
        // On Windows the port's name ("COM14"), which the settings and the
        // open use, rather than its object path ("\\.\COM14").
#ifdef Q_OS_WIN
        port.device = info.portName();
#else
        port.device = info.systemLocation();
#endif
        port.stableNames = stableNames.value(canonicalDevicePath(port.device));
        if (info.hasVendorIdentifier() && info.hasProductIdentifier())
            port.usbIds = hex4(info.vendorIdentifier()) + QLatin1Char(':') + hex4(info.productIdentifier());
        port.manufacturer = info.manufacturer();
        port.description = info.description();
        port.serialNumber = info.serialNumber();
        found << port;
    }
    return found;
}

} // namespace norvane
