#pragma once

#include <QString>

namespace norvane::cli {

// What stands before every error line of the command line: "norvane read: "
// for a command, "norvane: " where there is none.
inline QString commandErrorPrefix(const QString& command)
{
    return command.isEmpty() ? QStringLiteral("norvane: ") : QStringLiteral("norvane %1: ").arg(command);
}

} // namespace norvane::cli
