#include "session/WorkingFolderCheck.h"

#include "engine/DataFileName.h"

#include <QDir>
#include <QFileInfo>

namespace norvane {

QString workingFolderProblem(const QString& folder, bool readSession)
{
    if (folder.isEmpty())
        return QStringLiteral("nie został wybrany");
    if (QDir::isRelativePath(folder))
        return QStringLiteral("nie jest ścieżką bezwzględną");
    const QFileInfo info(folder);
    if (!info.exists()) {
        // A name that is not valid UTF-8 arrives with its stray bytes replaced,
        // so the folder it named cannot be found under it.
        if (folder.contains(QChar::ReplacementCharacter))
            return QStringLiteral("ma nazwę, która nie jest poprawnym tekstem UTF-8; "
                                  "program nie może użyć takiego folderu");
        return QStringLiteral("nie istnieje");
    }
    if (!info.isDir())
        return QStringLiteral("nie jest folderem");
    if (readSession && !info.isWritable())
        return QStringLiteral("nie pozwala na zapis");
    return {};
}

QString sessionRefusedText(const QString& folder, const QString& problem)
{
    const QString named = folder.isEmpty() ? QStringLiteral("folder roboczy")
                                           : QStringLiteral("folder roboczy \"%1\"").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("Nie można rozpocząć sesji: %1 %2.").arg(named, problem);
}

bool oldDataFilesPresent(const QString& folder)
{
    // Look in the folder the data files go to: an empty working folder text
    // (the root, less its separator) is joined as the root, not the current folder.
    const QFileInfo dataFile(QString::fromStdString(dataFilePath(folder.toStdString(), "00000000.01")));
    return !dataFile.dir().entryList({QStringLiteral("*.01")}, QDir::Files).isEmpty();
}

} // namespace norvane
