#pragma once

class QString;

namespace norvane::cli {

// True when the program is started with a command ("read", "write",
// "ports", any other word), --help, -h or --version, or with any option
// that is not one of Qt's own window options: it then runs without a window
// and needs no display. Qt's options alone (-platform, -style, -display...)
// go to the window.
bool isCommandLineCall(int argc, char* argv[]);

// Runs the command on a QCoreApplication of its own and returns the exit
// status; an option where the command should stand is a usage error.
int runCommandLine(int argc, char* argv[]);

// The window has no display to show on (reason says why): tells the user
// how to do without it and returns the exit status for it.
int reportNoDisplay(const QString& reason);

} // namespace norvane::cli
