#pragma once

#include "tools/norvane-device/DeviceFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvane::device {

// The data files of a folder, in name order, each split back into the
// messages it was received as; files whose names are not data file names are
// listed in skipped. Nothing, with the reason in error, when the folder
// cannot be read, holds no data file, or one of them cannot be split.
std::optional<QList<DeviceFile>> readDataFolder(const QString &folder, QStringList *skipped,
                                                QString *error);

// Writes content as folder/name, replacing any file there. The folder is
// created when missing.
bool writeDataFile(const QString &folder, const QString &name, const QByteArray &content,
                   QString *error);

// Writes the data file the PC must store for each file.
bool writeDataFiles(const QString &folder, const QList<DeviceFile> &files, QString *error);

} // namespace norvane::device
