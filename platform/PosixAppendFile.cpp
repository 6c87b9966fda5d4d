/*
 * Appends unbuffered through QFile, but renames through the C library.
 */
#include "platform/AppendFile.h"

#include <QFile>

#include <cstdio>

namespace norvane {

bool openForAppending(QFile& file)
{
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

bool renameAppendFile(const QString& from, const QString& to)
{
    // QFile::rename() would refuse an existing target and could fall back to copying.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace norvane
