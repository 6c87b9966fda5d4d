#pragma once

#include <QString>

namespace norvane {

// What the system tells of the entry at a path, following links, without
// opening it: an open of a serial device raises DTR and RTS.
struct DeviceNode {
    enum class Kind { Missing, Unreadable, CharDevice, File, Folder, Other };
    Kind kind = Kind::Missing;
    QString errorText; // the system's reason where the entry could not be looked at
    int permissions = 0; // the mode's permission bits, 0777 at most
    uint owner = 0;
    uint group = 0;
    quint64 device = 0; // the device number behind a device node
};

DeviceNode inspectDeviceNode(const QString& path);

} // namespace norvane
