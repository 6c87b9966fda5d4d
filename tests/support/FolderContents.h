#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Every file of a folder (not its subfolders), by name.
QMap<QString, QByteArray> folderContents(const QString &path);

// The whole of one file; empty when it is missing or cannot be read.
QByteArray fileContent(const QString &path);
