#pragma once

#include <QList>
#include <QString>

namespace norvane {

// True while a process of that pid runs on this computer, whoever's it is.
bool processRunning(qint64 pid);

// A process's command name; empty where the system does not tell.
QString processCommand(qint64 pid);

// The processes that have the device of that number open, as far as this
// process may see: every one to root, its own otherwise.
QList<qint64> processesWithDeviceOpen(quint64 device);

} // namespace norvane
