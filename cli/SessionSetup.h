#pragma once

#include <QString>
#include <QStringList>

namespace norvane {
class SerialLine;
}

namespace norvane::cli {

struct SessionOptions;

// What a session of the command line runs with.
struct SessionSetup {
    QString settingsPath;
    QString workingFolder;
    // Values in kestro.ini that the window would not use either; the session
    // goes on with what the port has instead.
    QStringList warnings;
    // A value of the command line that the port does not take: the command
    // must not run.
    QString error;
};

// Reads kestro.ini as the window does (loadSessionSettings) and gives port
// its settings as the window does at start-up, then the command line's
// values over them.
SessionSetup configureSession(SerialLine& port, const SessionOptions& options);

} // namespace norvane::cli
