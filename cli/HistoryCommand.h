#pragma once

#include <QStringList>

namespace norvane::cli {

// `norvane history [--dir F] [--remove STAMP [--yes]]`: the working folder's
// generations, newest first, or the removal of one.
int runHistoryCommand(const QStringList& arguments);
// `norvane restore STAMP [NAME...] [--dir F] [--yes]`: the whole generation
// or the named files of it.
int runRestoreCommand(const QStringList& arguments);
// `norvane verify [--dir F] [STAMP]`: the folder against its manifest, or a
// generation against its own SHA256SUMS.
int runVerifyCommand(const QStringList& arguments);

} // namespace norvane::cli
