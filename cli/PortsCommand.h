#pragma once

#include <QStringList>

namespace norvane::cli {

// `norvane ports`: every serial port with its stable name, USB identity,
// the COM number kestro.ini maps to it and whether this user may open it.
// arguments as QCoreApplication::arguments() gives them. Returns the exit status.
int runPortsCommand(const QStringList& arguments);

} // namespace norvane::cli
