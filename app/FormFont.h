#pragma once

#include <QFont>

namespace norvane {

// Every window uses the platform's sans-serif font at 8 points.
QFont formFont();

} // namespace norvane
