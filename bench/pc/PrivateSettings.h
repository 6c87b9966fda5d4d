#pragma once

#include "bench/pc/BenchOptions.h"

#include <QString>

namespace norvane::bench {

// Writes the settings file beside this executable, where the program looks
// for it: the line at line's baud rate 8E1, its settle time when it has one,
// the working folder and COM1 mapped to device. The program reads the mapping at every open, so rewriting the file
// between sessions points the next session at another device. False, with
// the reason in error, when it cannot be written.
bool writePrivateSettings(const QString& workingFolder, const BenchLine& line, const QString& device,
                          QString* error);

} // namespace norvane::bench
