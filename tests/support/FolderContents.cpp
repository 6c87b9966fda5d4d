/*
 * Reads files whole into memory by path; folderContents() aborts the test program on a file it
 * cannot open, while fileContent() gives an empty array.
 */
#include "tests/support/FolderContents.h"

#include <QDir>
#include <QFile>

QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> contents;
    const QDir dir(path);
    // Without QDir::Hidden the listing would leave out hidden files.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        contents.insert(name, file.readAll());
    }
    return contents;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
