#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace norvane::history {

// The history's file system: its one way to the disk. No call here follows a
// symbolic link: entries are looked at with lstat(), files are opened with
// O_NOFOLLOW, and a link where a folder should be is an error. Every failing
// call raises HistoryError with a line naming the path.

enum class EntryKind { Missing, Folder, File, Link, Other };

// What lstat() tells of an entry.
struct FileStat {
    qint64 size = 0;
    qint64 mtimeNs = 0;
    // The change time: any write, even one that puts the modification time
    // back, moves it.
    qint64 ctimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    quint64 links = 0;
    int permissions = 0;
    // The same bytes as when earlier was taken, as far as can be told without
    // reading them. The device is left out: a stick's changes between mounts.
    bool unchangedSince(const FileStat& earlier) const
    {
        return size == earlier.size && mtimeNs == earlier.mtimeNs && ctimeNs == earlier.ctimeNs
               && inode == earlier.inode;
    }
    bool isSameFileAs(const FileStat& other) const { return inode == other.inode && device == other.device; }
};

struct FolderEntry {
    QString name;
    // The name's bytes as the system gave them: a name need not be UTF-8, and
    // one that is not does not come back whole from name.
    QByteArray encodedName;
    EntryKind kind = EntryKind::Missing;
    FileStat stat;
};

EntryKind entryKind(const QString& path, FileStat* stat = nullptr);
// Every entry but "." and "..", in no particular order.
QList<FolderEntry> listFolder(const QString& folder);

// Makes the folder when it is missing (true then); raises when a link, a file
// or anything else is there.
bool ensureFolder(const QString& path);
// Makes a new, empty folder; false when something is already there.
bool makeNewFolder(const QString& path);
// Removes a folder that holds only files (any name, by its bytes), never
// anything a link points to; one that holds a folder is left as it is.
void removeFlatFolder(const QString& path);

// The hard link to (the same file as) from; false, with errno's text in
// reason, when the file system refuses one. The function is replaceable so
// that tests can stand in for a file system without hard links.
using LinkCall = std::function<bool(const QString& from, const QString& to, QString* reason)>;
bool systemLink(const QString& from, const QString& to, QString* reason);

// Makes the open file target share the blocks of the open file source (a
// clone: a copy that costs no space until either is written); false, with
// errno's text in reason, where the file system makes none. Replaceable as
// LinkCall is.
using CloneCall = std::function<bool(int source, int target, QString* reason)>;
bool systemClone(int source, int target, QString* reason);

// The SHA-256 of a regular file's bytes, in lower-case hex.
QByteArray sha256File(const QString& path);
// Makes to a new file (none may be there) with the given permissions that
// holds the bytes and the modification time of the regular file from: a
// clone through clone; false, with nothing left at to, where the file system
// makes none. synced: on the disk before the call returns.
bool cloneFile(const QString& from, const QString& to, int permissions, bool synced, const CloneCall& clone);
// The same as a copy; returns the SHA-256 of the bytes copied.
QByteArray copyFile(const QString& from, const QString& to, int permissions = 0644, bool synced = true);
// Writes a new file (none may be there) and syncs it.
void writeNewFile(const QString& path, const QByteArray& bytes);
// Replaces path by bytes in one step: a new file beside it, renamed over it.
void replaceFile(const QString& path, const QByteArray& bytes);
// Reads a regular file of at most maxBytes; raises for anything else.
QByteArray readSmallFile(const QString& path, qint64 maxBytes);

void renameEntry(const QString& from, const QString& to);
// Removes a file or a link (never what it points to); a missing one is fine.
void removeEntry(const QString& path);
// Makes the folder's entries (renames, new files) durable.
void syncFolder(const QString& path);
// Makes everything written in the file system of path durable, in one call
// for many files written unsynced.
void syncFileSystem(const QString& path);
// Sets a regular file's permissions (0444: read-only for everyone).
void setPermissions(const QString& path, int permissions);

// The bytes a non-root user may still write in the folder's file system.
qint64 freeBytes(const QString& folder);

} // namespace norvane::history
