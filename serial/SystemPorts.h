#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace norvane {

// The names that stay with a USB serial adapter whatever order it was
// plugged in: the links in folder (udev's /dev/serial/by-id on Linux), by
// the canonical path of the device each leads to. Empty where there is no
// such folder.
QMap<QString, QStringList> stableDeviceNames(const QString& folder = QStringLiteral("/dev/serial/by-id"));

// The same device by whatever name it is reached: the canonical path, or
// the path itself where nothing is there; on Windows a port's name in
// capitals, without "\\.\".
QString canonicalDevicePath(const QString& path);

// A serial port the system lists, as `norvane ports` and the port dialog
// show it.
struct SystemPort {
    QString device;          // the system's path, such as /dev/ttyUSB0; on Windows the name, COM14
    QStringList stableNames; // the by-id links to it
    QString usbIds;          // "0403:6001" where the system tells
    QString manufacturer;
    QString description;
    QString serialNumber;

    // The name to keep in the settings: the first stable one, else the path.
    QString preferredName() const { return stableNames.isEmpty() ? device : stableNames.constFirst(); }
};

// Every serial port the system lists, by path; nothing is opened.
QList<SystemPort> systemSerialPorts();

} // namespace norvane
