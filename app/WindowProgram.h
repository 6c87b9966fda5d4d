#pragma once

namespace norvane {

// Runs the program's windows on a QApplication of its own and returns the
// exit status.
int runWindowProgram(int argc, char* argv[]);

} // namespace norvane
