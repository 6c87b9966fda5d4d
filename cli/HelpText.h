#pragma once

#include <QString>

namespace norvane::cli {

// What `norvane --help` prints: every command, option and exit status.
QString helpText();

// What `norvane --version` prints.
QString versionText();

} // namespace norvane::cli
