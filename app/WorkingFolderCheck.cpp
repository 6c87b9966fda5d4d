/*
 * Tests a folder path in a fixed order and returns the first problem as a Polish phrase, or an
 * empty string when none is found.
 */
#include "app/WorkingFolderCheck.h"

#include <QDir>
#include <QFileInfo>

namespace norvane {

QString WorkingFolderProblem(const QString& folder, bool readSession)
{
    if (folder.isEmpty())
        return QStringLiteral("nie został wybrany");
    if (QDir::isRelativePath(folder))
        return QStringLiteral("nie jest ścieżką bezwzględną");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("nie istnieje");
    if (!info.isDir())
        return QStringLiteral("nie jest folderem");
    // Only a read session needs write permission; otherwise a read-only folder passes.
    if (readSession && !info.isWritable())
        return QStringLiteral("nie pozwala na zapis");
    return {};
}

} // namespace norvane
