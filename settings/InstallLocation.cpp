#include "settings/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace norvane {

QStringList installedBinFolders()
{
    return {QStringLiteral(NORVANE_INSTALL_BIN_DIR), QStringLiteral(NORVANE_PACKAGE_BIN_DIR)};
}

namespace {

// The desktop entry is what every install of the program puts beside its bin
// folder and what a build folder never has.
bool isInstalledLayout(const QDir& exe)
{
    const QDir real(exe.canonicalPath());
    if (real.dirName() != QLatin1String("bin"))
        return false;
    return QFileInfo(real.filePath(QStringLiteral("../share/applications/invalid.quillmark.norvane.desktop"))).isFile();
}

} // namespace

bool runsInstalled(const QString& exeDir, const QStringList& binFolders)
{
    const QDir exe(exeDir);
    if (exe.exists() && isInstalledLayout(exe))
        return true;
    // QDir compares canonical paths where the folders exist: /bin and /usr/bin
    // are one folder on a merged system.
    return std::any_of(binFolders.cbegin(), binFolders.cend(),
                       [&exe](const QString& folder) { return QDir(folder) == exe; });
}

bool runsInstalled()
{
    return runsInstalled(QCoreApplication::applicationDirPath(), installedBinFolders());
}

QString userSettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString userWorkingFolder()
{
    return QDir::homePath();
}

} // namespace norvane
