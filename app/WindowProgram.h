#pragma once

class QString;

namespace norvane {

// Tells the user that the window has no display (reason says why) and gives
// the program's exit status for it.
using NoDisplayReport = int (*)(const QString& reason);

// Whether the window has a display to show on, as Qt looks for one: the
// platform asked for (-platform, QT_QPA_PLATFORM) or the desktop's, and the
// display it needs (DISPLAY or -display for X11, WAYLAND_DISPLAY for
// Wayland). When not, reason says what is missing.
bool windowDisplayAvailable(int argc, char* argv[], QString* reason);

// Runs the program's windows on a QApplication of its own and returns the
// exit status. Should Qt find no display after all, noDisplay reports it and
// the program ends with its status instead of Qt's abort.
int runWindowProgram(int argc, char* argv[], NoDisplayReport noDisplay);

} // namespace norvane
