#pragma once

class QFile;
class QString;

namespace norvane {

// A file that several processes append to at once, such as the session log
// of the window and of the command line. Opened (created when missing) for
// appending, unbuffered, and open to being renamed by another of its
// writers: on Windows a file is shared for deleting only when asked.
bool openForAppending(QFile& file);

// Renames from over to in one step, never by copying; false when the system
// refuses it for now (another process holds to open on Windows).
bool renameAppendFile(const QString& from, const QString& to);

} // namespace norvane
