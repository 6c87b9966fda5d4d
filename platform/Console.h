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

// True when standard input is a terminal, where a question may be asked.
bool inputIsTerminal();
// One line from standard input, without its line end; empty at its end.
QString readInputLine();

} // namespace norvane::cli
