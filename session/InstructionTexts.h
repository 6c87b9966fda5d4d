#pragma once

#include <QStringList>

namespace norvane {

// What the status log tells the operator while idle and after a session start.
// The blanks at either end belong to the texts.
QStringList idleInstructions();
QStringList readStartInstructions();
QStringList writeStartInstructions();

} // namespace norvane
