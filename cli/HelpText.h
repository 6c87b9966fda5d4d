#pragma once

#include <QString>

namespace norvane::cli {

// What `norvane --help` prints: every command, option and exit status.
QString HelpText();

// What `norvane --version` prints.
QString VersionText();

} // namespace norvane::cli
