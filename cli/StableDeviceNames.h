#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace norvane::cli {

// The names that stay with a USB serial adapter whatever order it was
// plugged in: the links in folder (udev's /dev/serial/by-id on Linux), by
// the canonical path of the device each leads to. Empty where there is no
// such folder.
QMap<QString, QStringList> stableDeviceNames(const QString& folder = QStringLiteral("/dev/serial/by-id"));

} // namespace norvane::cli
