#pragma once

#include <QIcon>

namespace norvane {

// The program's icon at every size it is drawn in (app/images/norvane.svg
// rendered from 16 to 256 px), so that the window, the taskbar and the About
// box each take a drawing of their own size instead of a scaled one.
QIcon programIcon();

} // namespace norvane
