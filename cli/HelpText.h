#pragma once

#include <QString>

namespace norvane::cli {

// What `norvane --help` prints: every command, option and exit status.
QString helpText();

// The "Użycie:" part of it: the commands, one or two lines each.
QString usageText();

// What `norvane --version` prints.
QString versionText();

} // namespace norvane::cli
