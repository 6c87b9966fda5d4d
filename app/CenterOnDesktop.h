#pragma once

class QWidget;

namespace norvane {

// Places a window at the centre of the screen it is on.
void CenterOnDesktop(QWidget* window);

} // namespace norvane
