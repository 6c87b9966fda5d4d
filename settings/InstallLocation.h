#pragma once

#include <QString>
#include <QStringList>

namespace norvane {

// The folders an installed program runs from: the bin folder of the install
// prefix the build was configured with (cmake --install) and that of the
// Debian package. None on Windows, where the installer marks its folder.
QStringList installedBinFolders();

// True when exeDir is an installed layout. On Linux: a folder named "bin"
// whose parent holds share/applications/invalid.quillmark.norvane.desktop, wherever
// that tree lies (any install prefix, a copied install tree, the package), or one of
// binFolders (links and spelling aside). On Windows: a folder that holds the
// file "installed", which the installer writes and the portable zip lacks.
bool runsInstalled(const QString& exeDir, const QStringList& binFolders);
// The same for the running executable and installedBinFolders().
bool runsInstalled();

// The user's own folders of this computer. The settings of an installed
// program: the application's configuration folder on Linux,
// %LOCALAPPDATA%\Norvane on Windows (not the roaming folder: the COM mapping
// and the working folder belong to one machine).
QString userSettingsFolder();
// The session log's: the application's local data folder on Linux,
// %LOCALAPPDATA%\Norvane on Windows, whether installed or not.
QString userDataFolder();
// The working folder a new settings file of an installed program starts
// with: the home folder on Linux, the Documents folder on Windows.
QString userWorkingFolder();

} // namespace norvane
