/*
 * Builds one list of serial devices from two sources: the system's port listing, then the COM
 * numbers resolved through the settings file or a default path. A COM number joins the entry with
 * the same canonical device path, or may add an entry of its own. Access is diagnosed last, when
 * the COM names are complete.
 */
#include "cli/PortInventory.h"

#include "lineformat/LineValues.h"
#include "serial/DefaultDevicePath.h"
#include "serial/SystemPorts.h"
#include "settings/SettingsFile.h"


#include <algorithm>

namespace norvane::cli {

namespace {

PortEntry fromSystem(const SystemPort& port)
{
    PortEntry entry;
    entry.device = port.device;
    entry.listedBySystem = true;
    entry.stableNames = port.stableNames;
    entry.usbIds = port.usbIds;
    entry.manufacturer = port.manufacturer;
    entry.description = port.description;
    entry.serialNumber = port.serialNumber;
    return entry;
}

} // namespace

QList<PortEntry> takePortInventory(const QString& settingsPath)
{
    const QMap<QString, QStringList> stableNames = stableDeviceNames();
    QList<PortEntry> entries;
    for (const SystemPort& port : systemSerialPorts())
        entries << fromSystem(port);

    const int selectedNumber = loadSettings(settingsPath, QString()).port.portNo;
    for (int number : PortNumbers) {
        const QString comName = comPortName(number);
        const QString mapped = lookupPortDevice(settingsPath, comName);
        const QString device = mapped.isEmpty() ? defaultDevicePath(comName) : mapped;
        const bool selected = number == selectedNumber;
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const PortEntry& known) {
            return canonicalDevicePath(known.device) == canonicalDevicePath(device);
        });
        // A COM number's usual device that the system does not know is of
        // no interest, unless it is the one a session would open.
        if (entry == entries.end() && mapped.isEmpty() && !selected)
            continue;
        // The system does not list this device, so listedBySystem stays false. A second COM number
        // mapped to it finds the entry appended here and shares it.
        if (entry == entries.end()) {
            PortEntry unlisted;
            unlisted.device = device;
            unlisted.stableNames = stableNames.value(canonicalDevicePath(device));
            entries << unlisted;
            // Appending can move the list's storage, so the iterator is taken afresh; the new
            // entry is the last one.
            entry = entries.end() - 1;
        }
        entry->comNames << comName;
        if (!mapped.isEmpty())
            entry->comsInSettings << comName;
        // Several numbers can lead to one device; a later, unselected one must not clear the mark.
        entry->selected = entry->selected || selected;
    }

    for (PortEntry& entry : entries)
        entry.access = diagnosePort(entry.device, entry.comNames.value(0));
    return entries;
}

} // namespace norvane::cli
