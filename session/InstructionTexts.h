#pragma once

#include <QStringList>

namespace norvane {

// What the status log tells the operator while idle and after a session start.
// The blanks at either end belong to the texts.
QStringList idleInstructions();
QStringList readStartInstructions();
QStringList writeStartInstructions();

// The device's menu item that starts its side of a session in this direction.
QString deviceMenuItem(bool writeSession);

} // namespace norvane
