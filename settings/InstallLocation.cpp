#include "settings/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace norvane {

QStringList installedBinFolders()
{
    return {QStringLiteral(NORVANE_INSTALL_BIN_DIR), QStringLiteral(NORVANE_PACKAGE_BIN_DIR)};
}

bool runsInstalled(const QString& exeDir, const QStringList& binFolders)
{
    // QDir compares canonical paths where the folders exist: /bin and /usr/bin
    // are one folder on a merged system.
    const QDir exe(exeDir);
    return std::any_of(binFolders.cbegin(), binFolders.cend(),
                       [&exe](const QString& folder) { return QDir(folder) == exe; });
}

bool runsInstalled()
{
    return runsInstalled(QCoreApplication::applicationDirPath(), installedBinFolders());
}

} // namespace norvane
