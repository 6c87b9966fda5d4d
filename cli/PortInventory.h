#pragma once

#include "serial/PortDiagnosis.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace norvane::cli {

// One serial device as `norvane ports` shows it.
struct PortEntry {
    QString device;            // the system's path, or the one kestro.ini names
    bool listedBySystem = false;
    QStringList stableNames;   // /dev/serial/by-id/... links to it
    QString usbIds;            // "0403:6001" where the system tells
    QString manufacturer;
    QString description;
    QString serialNumber;
    QStringList comNames;      // the COM numbers that lead here, "COM1" ...
    QStringList comsInSettings; // of those, the ones kestro.ini's [Ports] maps
    bool selected = false;     // the COM number kestro.ini's [Com] PortNo picks leads here
    PortDiagnosis access;      // found without opening the device
};

// Every serial port the system lists, and every device that one of COM1 to
// COM9 leads to through kestro.ini's [Ports] (a pseudo-terminal, a device
// not plugged in), or that the selected COM number leads to. The system's
// ports come first, by path, then the others by COM number. No device is
// opened: an open raises DTR and RTS, which can disturb a device or a
// session running on it.
QList<PortEntry> takePortInventory(const QString& settingsPath);

} // namespace norvane::cli
