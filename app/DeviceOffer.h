#pragma once

#include "serial/SystemPorts.h"

#include <QList>
#include <QString>

namespace norvane {

// One line of the port dialog's device list: its text, and the device it
// points the COM number at (empty for the number's default path, which
// needs no mapping).
struct OfferedDevice {
    QString text;
    QString device;

    bool operator==(const OfferedDevice& other) const { return text == other.text && device == other.device; }
    bool operator!=(const OfferedDevice& other) const { return !(*this == other); }
};

// What the port dialog offers for a COM number, each device once however it
// is reached: the system's ports by their stable names, then the device the
// settings name for it (mapped) where the system does not list it, then the
// number's default path. A system port that is the default path stands
// there, as the default; one that the mapping names stands for the mapping.
QList<OfferedDevice> offeredDevices(const QList<SystemPort>& ports, const QString& comName, const QString& mapped);

} // namespace norvane
