// Where the program keeps its files on Windows.
#include "settings/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace norvane {

namespace {

// %LOCALAPPDATA%\Norvane, for the installed program's settings and every
// program's session log.
QString localFolder()
{
    const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return local.isEmpty() ? QString() : QDir(local).filePath(QStringLiteral("Norvane"));
}

} // namespace

QStringList installedBinFolders()
{
    return {};
}

bool runsInstalled(const QString& exeDir, const QStringList& binFolders)
{
    Q_UNUSED(binFolders);
    return QFileInfo(QDir(exeDir).filePath(QStringLiteral("installed"))).isFile();
}

bool runsInstalled()
{
    return runsInstalled(QCoreApplication::applicationDirPath(), installedBinFolders());
}

QString userSettingsFolder()
{
    return localFolder();
}

QString userDataFolder()
{
    return localFolder();
}

QString userWorkingFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

} // namespace norvane
