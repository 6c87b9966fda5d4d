#pragma once

class QWidget;

namespace norvane {

// Places a top-level window, before it shows, so that its frame is centred on
// the work area of the screen that holds it (a window with a shown owner: the
// owner's screen). The window's size is settled first. The window manager
// tells a window's frame only once it has framed it: until then the frame of
// another shown window of the program stands in, and once the window's own
// frame is known, at this showing, its position is put right.
void centerOnDesktop(QWidget* window);

} // namespace norvane
