#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace norvane::history {

// The one place of the history library that calls the system directly. No
// call here follows a symbolic link: entries are looked at with lstat(),
// files are opened with O_NOFOLLOW, and a link where a folder should be is an
// error. Every failing call raises HistoryError with a line naming the path.

enum class EntryKind { Missing, Folder, File, Link, Other };

// What tells a file apart from its earlier self without reading it.
struct FileStat {
    qint64 size = 0;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    bool operator==(const FileStat& other) const
    {
        return size == other.size && mtimeNs == other.mtimeNs && inode == other.inode;
    }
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

// Makes the folder when it is missing; raises when a link, a file or anything
// else is there.
void ensureFolder(const QString& path);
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

// The SHA-256 of a regular file's bytes, in lower-case hex.
QByteArray sha256File(const QString& path);
// Copies a regular file to a new file (none may be there), synced to the
// disk; returns the SHA-256 of the bytes copied.
QByteArray copyFile(const QString& from, const QString& to);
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

// The bytes a non-root user may still write in the folder's file system.
qint64 freeBytes(const QString& folder);

} // namespace norvane::history
