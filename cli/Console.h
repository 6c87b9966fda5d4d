#pragma once

#include <QString>

namespace norvane::cli {

// What the command line says: results on standard output, everything else
// (status lines, progress, warnings, errors) on standard error, in UTF-8.
void printOut(const QString& line);
void printErr(const QString& line);
// Writes text to standard error as it is, without a line end, at once.
void writeErr(const QString& text);

// True when standard error is a terminal, where a progress line may be
// rewritten in place.
bool errorIsTerminal();

} // namespace norvane::cli
