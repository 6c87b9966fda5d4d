#include "cli/PortInventory.h"

#include "cli/StableDeviceNames.h"
#include "serial/DefaultDevicePath.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

namespace norvane::cli {

namespace {

constexpr int HighestComNumber = 9;

// The same device by whatever name it is reached.
QString canonical(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString hex4(quint16 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

PortEntry fromSystem(const QSerialPortInfo& port, const QMap<QString, QStringList>& stableNames)
{
    PortEntry entry;
    entry.device = port.systemLocation();
    entry.listedBySystem = true;
    entry.stableNames = stableNames.value(canonical(entry.device));
    if (port.hasVendorIdentifier() && port.hasProductIdentifier())
        entry.usbIds = hex4(port.vendorIdentifier()) + QLatin1Char(':') + hex4(port.productIdentifier());
    entry.manufacturer = port.manufacturer();
    entry.description = port.description();
    entry.serialNumber = port.serialNumber();
    return entry;
}

} // namespace

QList<PortEntry> takePortInventory(const QString& settingsPath)
{
    const QMap<QString, QStringList> stableNames = stableDeviceNames();
    QList<PortEntry> entries;
    QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    std::sort(ports.begin(), ports.end(), [](const QSerialPortInfo& a, const QSerialPortInfo& b) {
        return a.systemLocation() < b.systemLocation();
    });
    for (const QSerialPortInfo& port : ports)
        entries << fromSystem(port, stableNames);

    const int selectedNumber = loadSettings(settingsPath, QString()).port.portNo;
    for (int number = 1; number <= HighestComNumber; ++number) {
        const QString comName = QStringLiteral("COM%1").arg(number);
        const QString mapped = lookupPortDevice(settingsPath, comName);
        const QString device = mapped.isEmpty() ? defaultDevicePath(comName) : mapped;
        const bool selected = number == selectedNumber;
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const PortEntry& known) {
            return canonical(known.device) == canonical(device);
        });
        // A COM number's usual device that the system does not know is of
        // no interest, unless it is the one a session would open.
        if (entry == entries.end() && mapped.isEmpty() && !selected)
            continue;
        if (entry == entries.end()) {
            PortEntry unlisted;
            unlisted.device = device;
            unlisted.stableNames = stableNames.value(canonical(device));
            entries << unlisted;
            entry = entries.end() - 1;
        }
        entry->comNames << comName;
        if (!mapped.isEmpty())
            entry->comsInSettings << comName;
        entry->selected = entry->selected || selected;
    }

    for (PortEntry& entry : entries)
        entry.access = diagnosePort(entry.device, entry.comNames.value(0));
    return entries;
}

} // namespace norvane::cli
