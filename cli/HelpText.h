#pragma once

#include <QString>

namespace norvane::cli {

// What `norvane --help` prints: every command, option and exit status.
QString helpText();

// What `norvane COMMAND --help` prints: that command's use and options;
// empty for a word that is no command.
QString commandHelpText(const QString& command);

// The "Użycie:" part of it: the commands, one or two lines each.
QString usageText();

// What `norvane --version` prints.
QString versionText();

} // namespace norvane::cli
