#pragma once

#include <QStringList>

namespace norvane::cli {

// `norvane read` and `norvane write`; arguments as
// QCoreApplication::arguments() gives them. Returns the exit status.
int runSessionCommand(const QStringList& arguments);

} // namespace norvane::cli
