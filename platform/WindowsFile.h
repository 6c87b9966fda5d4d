#pragma once

#include <QString>

#include <qt_windows.h>

#include <functional>
#include <string>

namespace norvane::windows {

// The wide, extended-length form of a path ("\\?\C:\..."), absolute and
// cleaned, so that every wide call takes paths over 260 characters.
std::wstring systemPath(const QString& path);
std::wstring systemPath(const std::string& utf8Path);

// The file's identity: the volume's serial number and the file's index.
struct FileIdentity {
    quint64 volume = 0;
    quint64 index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// What an open handle tells of its file.
struct HandleInfo {
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    FileIdentity identity;
    qint64 size = 0;
    quint64 links = 0;
    FILETIME lastWrite{};
    qint64 changeTime = 0; // in FILETIME units; 0 where the system does not tell
    // A symbolic link or a junction: what the history and the data files
    // never go through.
    bool isLink() const;
    bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
bool handleInfo(HANDLE handle, HandleInfo* info);

// Opens the entry at path itself, never what a link or a junction there
// leads to (the link itself is opened). Folders open as well.
HANDLE openEntry(const QString& path, DWORD access, DWORD share, DWORD disposition, DWORD attributes = 0);

// Opens an existing file to read its bytes, never through a link or a
// junction. A file that a file system filter keeps behind a reparse point of
// its own (a cloud file of a synced Documents folder, a deduplicated one) is
// opened through the filter, once it is known to be the very file looked at.
HANDLE openFileForReading(const QString& path, DWORD share, HandleInfo* info);

// Calls call until it succeeds or fails for another reason than a file
// held open by another program (a scanner opens every new file for a
// moment), for up to a second.
bool retryWhileHeld(const std::function<bool()>& call);

// Renames the open file itself to the path to, replacing a file there in one
// step; the handle needs DELETE access. Retried as retryWhileHeld does.
bool renameOpenFile(HANDLE handle, const QString& to);

// Renames from over to in one step (MoveFileExW, replacing, write-through),
// retried as retryWhileHeld does.
bool moveReplacing(const QString& from, const QString& to);

// Removes a file or a link (never what it points to): a read-only file too,
// whose other hard links stay read-only.
bool deleteEntry(const QString& path);

// The open file's new attributes (read-only, hidden); the rest stay.
bool setAttributes(HANDLE handle, DWORD attributes);

// A C runtime descriptor that owns handle: closed with _close.
int adoptHandle(HANDLE handle, int flags);

} // namespace norvane::windows
