/*
 * Reads a folder of stored data files into DeviceFile values and writes such files back. Reading
 * takes the name bytes from each file's name and has splitDataFile recover the messages from its
 * content; writing goes the other way through dataFileContent. The first failure ends either
 * direction with its reason in error.
 */
#include "tools/norvane-device/DataFolder.h"

#include "tools/norvane-device/SlotLayout.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace norvane::device {

std::optional<QList<DeviceFile>> readDataFolder(const QString &folder, QStringList *skipped,
                                                QString *error)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        *error = QStringLiteral("folder %1 does not exist").arg(folder);
        return std::nullopt;
    }
    QList<DeviceFile> files;
    QStringList names;
    const QStringList entries = dir.entryList(QDir::Files, QDir::Name);
    for (const QString &entry : entries) {
        const std::optional<NameBytes> name = parseDataFileName(entry);
        if (!name) {
            skipped->append(entry);
            continue;
        }
        // Duplicates are looked for in the upper-case form, since a case-sensitive file system can
        // hold both 1a370b05.01 and 1A370B05.01, which stand for the same name bytes.
        const QString canonical = dataFileName(*name);
        if (names.contains(canonical)) {
            *error = QStringLiteral("folder %1 holds %2 twice (names differ only in case)")
                         .arg(folder, canonical);
            return std::nullopt;
        }
        names.append(canonical);
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return std::nullopt;
        }
        QString why;
        const std::optional<QList<QByteArray>> messages = splitDataFile(file.readAll(), &why);
        if (!messages) {
            *error = QStringLiteral("%1 is not a stored data file: %2").arg(file.fileName(), why);
            return std::nullopt;
        }
        files.append(DeviceFile{*name, *messages});
    }
    // A folder with nothing but skipped entries ends here as well, with skipped already filled.
    if (files.isEmpty()) {
        *error = QStringLiteral("folder %1 holds no data files").arg(folder);
        return std::nullopt;
    }
    return files;
}

bool writeDataFile(const QString &folder, const QString &name, const QByteArray &content,
                   QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create folder %1").arg(folder);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves an existing file as it was. The commit is reached only when all of content was
    // accepted.
    QSaveFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

bool writeDataFiles(const QString &folder, const QList<DeviceFile> &files, QString *error)
{
    // Files written before a failure stay in the folder. An empty list succeeds without creating
    // the folder.
    for (const DeviceFile &file : files) {
        if (!writeDataFile(folder, file.fileName(), dataFileContent(file.messages), error))
            return false;
    }
    return true;
}

} // namespace norvane::device
