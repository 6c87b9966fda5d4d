#pragma once

#include <QString>
#include <QStringList>

namespace norvane {

// The folders an installed program runs from: the bin folder of the install
// prefix the build was configured with (cmake --install) and that of the
// Debian package.
QStringList installedBinFolders();

// True when exeDir is an installed layout: a folder named "bin" whose parent
// holds share/applications/invalid.quillmark.norvane.desktop, wherever that tree lies (any
// install prefix, a copied install tree, the package), or one of binFolders
// (links and spelling aside).
bool runsInstalled(const QString& exeDir, const QStringList& binFolders);
// The same for the running executable and installedBinFolders().
bool runsInstalled();

} // namespace norvane
