#include "app/DeviceOffer.h"

#include "serial/DefaultDevicePath.h"

#include <QStringList>

namespace norvane {

namespace {

// On Windows the number's default is the port of that very name, which
// needs no second mention.
QString defaultNote(const QString& comName)
{
#ifdef Q_OS_WIN
    Q_UNUSED(comName);
    return QStringLiteral("  (domyślny port, bez przypisania)");
#else
    return QStringLiteral("  (domyślna ścieżka %1, bez przypisania)").arg(comName);
#endif
}

} // namespace

QList<OfferedDevice> offeredDevices(const QList<SystemPort>& ports, const QString& comName, const QString& mapped)
{
    const QString defaultPath = defaultDevicePath(comName);
    const QString defaultDevice = canonicalDevicePath(defaultPath);
    const QString mappedDevice = mapped.isEmpty() ? QString() : canonicalDevicePath(mapped);
    QList<OfferedDevice> offer;
    bool mappedOffered = false;
    for (const SystemPort& port : ports) {
        const QString name = port.preferredName();
        const QString device = canonicalDevicePath(name);
        const bool isMapped = !mappedDevice.isEmpty() && device == mappedDevice;
        if (device == defaultDevice && !isMapped)
            continue;
        QStringList about;
        if (!port.usbIds.isEmpty())
            about << QStringLiteral("USB ") + port.usbIds;
        if (!port.description.isEmpty())
            about << port.description;
        const QString text =
            about.isEmpty() ? name : name + QStringLiteral("  (") + about.join(QStringLiteral(", ")) + u')';
        offer.append({text, isMapped ? mapped : name});
        mappedOffered = mappedOffered || isMapped;
    }
    // A device the settings name that the system does not list (a
    // pseudo-terminal, an adapter not plugged in).
    if (!mapped.isEmpty() && !mappedOffered)
        offer.append({mapped + QStringLiteral("  (z kestro.ini)"), mapped});
    if (mappedDevice != defaultDevice)
        offer.append({defaultPath + defaultNote(comName), QString()});
    return offer;
}

} // namespace norvane
