#pragma once

#include "tools/norvane-device/DataFileName.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace norvane::device {

// One file of the device: its name bytes and the messages it is sent as,
// frames first, ending with an ETX frame or a six-byte message.
struct DeviceFile {
    NameBytes name{};
    QList<QByteArray> messages;

    QString fileName() const { return dataFileName(name); }
};

} // namespace norvane::device
