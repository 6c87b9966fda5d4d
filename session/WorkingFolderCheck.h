#pragma once

#include <QString>

namespace norvane {

// Why a session cannot use the working folder, in a few words that follow
// the folder's name in a box, or the empty text when it can. Data files are
// only ever created in an absolute, existing folder; a read session must be
// able to write there, a write session only reads (a read-only backup must
// still restore).
QString workingFolderProblem(const QString& folder, bool readSession);

// The sentence that refuses a session for that problem, naming the folder;
// each front end adds how to choose another one.
QString sessionRefusedText(const QString& folder, const QString& problem);

// True when the folder the data files go to holds data files of an earlier
// read session (ordinary files matching "*.01"), which a read session may
// replace: the operator is asked first.
bool oldDataFilesPresent(const QString& folder);

} // namespace norvane
