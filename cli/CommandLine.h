#pragma once

namespace norvane::cli {

// True when the program is started with a command ("read", "write",
// "ports", any other word) or --help, -h or --version: it then runs without
// a window and needs no display. Other arguments (Qt's own, such as
// -platform) go to the window.
bool isCommandLineCall(int argc, char* argv[]);

// Runs the command on a QCoreApplication of its own and returns the exit status.
int runCommandLine(int argc, char* argv[]);

} // namespace norvane::cli
