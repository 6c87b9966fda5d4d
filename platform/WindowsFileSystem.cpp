/*
 * Carries out the history's file operations on Windows and turns system errors into HistoryError,
 * save where a bool result reports them. Reading goes through openForReading and readThrough,
 * which hashes the bytes while handing them to a consumer. Writing goes through createNew,
 * writeAll and finishNew, in that order, since finishNew flushes and closes the handle. copyFile
 * joins both paths, and replaceFile writes a temporary file before renaming it over the old one.
 * No state is kept between calls; handles live only as long as the call that opened them.
 */
#include "platform/FileSystem.h"

#include "platform/HistoryError.h"
#include "platform/SystemErrorText.h"
#include "platform/WindowsFile.h"
#include "platform/WindowsHandle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <io.h>

// No call here goes through a link or a junction: entries are opened as
// themselves (FILE_FLAG_OPEN_REPARSE_POINT) and looked at through the handle.
namespace norvane::history {

namespace {

using windows::Handle;
using windows::HandleInfo;

constexpr DWORD CopyChunk = 64 * 1024;
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// FILETIME counts 100 ns steps from 1601; FileStat counts nanoseconds from 1970.
constexpr qint64 EpochIn1601 = 116444736000000000LL;

QString reasonText(DWORD error)
{
    // Within this code ERROR_CANT_ACCESS_FILE marks a link: openFileForReading sets it and the
    // link checks below pass it, so it gets wording of its own.
    return error == ERROR_CANT_ACCESS_FILE ? QStringLiteral("to dowiązanie symboliczne") : systemErrorText(int(error));
}

[[noreturn]] void fail(const QString& what, const QString& path, DWORD error)
{
    throw HistoryError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reasonText(error)));
}

[[noreturn]] void failNow(const QString& what, const QString& path)
{
    // Must follow the failed call directly, as another system call in between could change the
    // last error.
    fail(what, path, ::GetLastError());
}

[[noreturn]] void notRegular(const QString& path)
{
    throw HistoryError(QStringLiteral("%1 nie jest zwykłym plikiem").arg(QDir::toNativeSeparators(path)));
}

bool isMissing(DWORD error)
{
    // A missing parent folder counts as a missing entry too.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

qint64 nanoseconds(qint64 fileTime)
{
    // One second after the start of 1970 is 116444736010000000, which gives 10000000 steps, or
    // 1000000000 ns.
    return (fileTime - EpochIn1601) * 100;
}

qint64 fileTimeValue(const FILETIME& time)
{
    return qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

EntryKind kindOf(const HandleInfo& info)
{
    // Tested before the folder, because a junction or a link to a folder carries the directory
    // attribute as well.
    if (info.isLink())
        return EntryKind::Link;
    if (info.isFolder())
        return EntryKind::Folder;
    return EntryKind::File;
}

FileStat statOf(const HandleInfo& info)
{
    FileStat stat;
    stat.size = info.size;
    stat.mtimeNs = nanoseconds(fileTimeValue(info.lastWrite));
    // A change time of 0 means unknown; the modification time stands in for it, not a date in
    // 1601.
    stat.ctimeNs = info.changeTime ? nanoseconds(info.changeTime) : stat.mtimeNs;
    stat.inode = info.identity.index;
    stat.device = info.identity.volume;
    stat.links = info.links;
    // Windows has no POSIX modes, so they are derived from the read-only attribute, which does not
    // stop writing inside a folder and is ignored there.
    if (info.isFolder())
        stat.permissions = 0755;
    else
        stat.permissions = (info.attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
    return stat;
}

// The entry at path as itself; false when nothing is there.
bool lookAt(const QString& path, HandleInfo* info)
{
    const Handle entry(windows::openEntry(path, FILE_READ_ATTRIBUTES, ShareAll, OPEN_EXISTING));
    if (!entry.isValid()) {
        // Only a missing entry is an answer; other errors throw, so that an entry that cannot be
        // examined is not taken for an absent one.
        if (isMissing(::GetLastError()))
            return false;
        failNow(QStringLiteral("Nie można sprawdzić"), path);
    }
    if (!windows::handleInfo(entry.get(), info))
        failNow(QStringLiteral("Nie można sprawdzić"), path);
    return true;
}

// A regular file opened for reading, never through a link.
HANDLE openForReading(const QString& path)
{
    HandleInfo info;
    // Writers are not shared: the open fails while another program has the file open for writing,
    // and none can start while it is read. Renaming and deleting stay possible.
    Handle file(windows::openFileForReading(path, FILE_SHARE_READ | FILE_SHARE_DELETE, &info));
    if (!file.isValid())
        failNow(QStringLiteral("Nie można otworzyć pliku"), path);
    // The handle of a link stands for the link itself, not for its target. It is checked before
    // the folder test so that a junction is reported as a link.
    if (info.isLink())
        fail(QStringLiteral("Nie można otworzyć pliku"), path, ERROR_CANT_ACCESS_FILE);
    if (info.isFolder() || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        notRegular(path);
    return file.release();
}

// A new file: nothing may be there, not even a link. Read-only ones take the
// attribute at once; this handle may still write them.
HANDLE createNew(const QString& path, int permissions = 0644)
{
    // Any write bit makes the file writable: 0644 & 0222 is 0200, while 0444 & 0222 is 0 and gives
    // a read-only file.
    const DWORD attributes = (permissions & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE file = windows::openEntry(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ,
                                           CREATE_NEW, attributes);
    if (file == INVALID_HANDLE_VALUE)
        failNow(QStringLiteral("Nie można utworzyć pliku"), path);
    return file;
}

void writeAll(HANDLE file, const char* data, qint64 count, const QString& path)
{
    while (count > 0) {
        DWORD written = 0;
        // Taking the minimum as qint64 keeps a count above 4 GB from being cut off by the cast.
        // 150000 bytes go out as 65536, 65536 and 18928.
        const DWORD chunk = DWORD(qMin<qint64>(count, CopyChunk));
        if (!::WriteFile(file, data, chunk, &written, nullptr))
            failNow(QStringLiteral("Nie można zapisać pliku"), path);
        // A successful call that wrote nothing leaves no error of its own, and repeating it could
        // loop forever.
        if (written == 0)
            fail(QStringLiteral("Nie można zapisać pliku"), path, ERROR_DISK_FULL);
        data += written;
        count -= written;
    }
}

// Windows gives a user no call that flushes a whole file system, so every
// new file is flushed as it is finished.
void finishNew(Handle& file, const QString& path)
{
    if (!::FlushFileBuffers(file.get()))
        failNow(QStringLiteral("Nie można zapisać pliku"), path);
    // Closed explicitly so that a failure is reported. The handle is unusable afterwards, so the
    // time must be set before this.
    if (!file.close())
        failNow(QStringLiteral("Nie można zapisać pliku"), path);
}

// Reads the whole open file through consume; returns its SHA-256.
template<typename Consume>
QByteArray readThrough(HANDLE file, const QString& path, Consume consume)
{
    // Reading starts at the handle's current position, so the hash covers the whole file only for
    // a freshly opened handle. For an empty file consume is never called and the result is the
    // hash of no bytes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr))
            failNow(QStringLiteral("Nie można odczytać pliku"), path);
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        consume(buffer.constData(), qint64(got));
    }
    return hash.result().toHex();
}

template<typename Consume>
QByteArray readThrough(const QString& path, Consume consume)
{
    const Handle file(openForReading(path));
    return readThrough(file.get(), path, consume);
}

// The new file to takes from's modification time, so that a kept or
// restored file shows when its bytes were received.
void takeTime(HANDLE from, HANDLE to, const QString& path)
{
    // Only the modification time is carried over; the null arguments leave the creation and access
    // times alone. It has to come after the last write, which would move the time again. The path
    // serves only the error messages.
    FILETIME written{};
    if (!::GetFileTime(from, nullptr, nullptr, &written))
        failNow(QStringLiteral("Nie można sprawdzić"), path);
    if (!::SetFileTime(to, nullptr, nullptr, &written))
        failNow(QStringLiteral("Nie można zapisać pliku"), path);
}

// The folder itself, never a link where it should be; held so that it
// cannot be renamed or replaced while it is read.
HANDLE openFolder(const QString& folder)
{
    // Leaving out FILE_SHARE_DELETE is what holds the folder in place: renaming or deleting it
    // needs an access this handle does not share.
    Handle handle(windows::openEntry(folder, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
    if (!handle.isValid())
        failNow(QStringLiteral("Nie można odczytać folderu"), folder);
    HandleInfo info;
    if (!windows::handleInfo(handle.get(), &info))
        failNow(QStringLiteral("Nie można odczytać folderu"), folder);
    if (info.isLink())
        fail(QStringLiteral("Nie można odczytać folderu"), folder, ERROR_CANT_ACCESS_FILE);
    if (!info.isFolder())
        fail(QStringLiteral("Nie można odczytać folderu"), folder, ERROR_DIRECTORY);
    return handle.release();
}

QStringList namesIn(const QString& folder)
{
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = windows::systemPath(folder) + L"\\*";
    // FindExInfoBasic leaves out the short 8.3 names, which are not used here. Names come in the
    // file system's order, unsorted.
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                            nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // The root of a drive has no "." entry, so an empty one reports that nothing was found.
        if (::GetLastError() == ERROR_FILE_NOT_FOUND)
            return {};
        failNow(QStringLiteral("Nie można odczytać folderu"), folder);
    }
    QStringList names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    } while (::FindNextFileW(search, &found));
    // Read before FindClose can change it. The loop ends on a failure as well as at the end, and
    // only ERROR_NO_MORE_FILES means the list is complete.
    const DWORD error = ::GetLastError();
    ::FindClose(search);
    if (error != ERROR_NO_MORE_FILES)
        fail(QStringLiteral("Nie można odczytać folderu"), folder, error);
    return names;
}

QString childPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// A folder whose name starts with a dot is hidden, as it is on POSIX.
void hideDotFolder(const QString& path)
{
    // Hiding is not essential: a folder that cannot be opened or changed stays visible and no
    // error is raised.
    if (!QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
        return;
    const Handle folder(windows::openEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, ShareAll, OPEN_EXISTING));
    HandleInfo info;
    if (folder.isValid() && windows::handleInfo(folder.get(), &info) && !(info.attributes & FILE_ATTRIBUTE_HIDDEN))
        windows::setAttributes(folder.get(), info.attributes | FILE_ATTRIBUTE_HIDDEN);
}

} // namespace

// The stat may be null, and it is left untouched when the entry is missing.
EntryKind entryKind(const QString& path, FileStat* stat)
{
    HandleInfo info;
    if (!lookAt(path, &info))
        return EntryKind::Missing;
    if (stat)
        *stat = statOf(info);
    return kindOf(info);
}

QList<FolderEntry> listFolder(const QString& folder)
{
    // Held through the loop: the entries are looked up by path, so the folder must stay the one
    // whose names were read.
    const Handle held(openFolder(folder));
    QList<FolderEntry> entries;
    for (const QString& name : namesIn(folder)) {
        FolderEntry item;
        item.name = name;
        item.encodedName = name.toUtf8();
        HandleInfo info;
        // One removed since the folder was read is left out, as readdir
        // would no longer show it.
        if (!lookAt(childPath(folder, name), &info))
            continue;
        item.kind = kindOf(info);
        item.stat = statOf(info);
        entries << item;
    }
    return entries;
}

// True only when this very call created the folder.
bool ensureFolder(const QString& path)
{
    switch (entryKind(path)) {
    case EntryKind::Folder:
        // Made elsewhere (on Linux, on a stick), it is hidden here too.
        hideDotFolder(path);
        return false;
    case EntryKind::Missing: {
        const bool made = ::CreateDirectoryW(windows::systemPath(path).c_str(), nullptr) != 0;
        // Something may have appeared under the name since the look above. That is no failure yet:
        // the second look decides whether it is a folder, and the result is then false.
        if (!made && ::GetLastError() != ERROR_ALREADY_EXISTS)
            failNow(QStringLiteral("Nie można utworzyć folderu"), path);
        if (entryKind(path) != EntryKind::Folder)
            throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
        hideDotFolder(path);
        return made;
    }
    case EntryKind::Link:
        throw HistoryError(QStringLiteral("%1 jest dowiązaniem symbolicznym, a powinien być folderem")
                               .arg(QDir::toNativeSeparators(path)));
    default:
        throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
    }
}

bool makeNewFolder(const QString& path)
{
    if (::CreateDirectoryW(windows::systemPath(path).c_str(), nullptr))
        return true;
    // Unlike ensureFolder, this does not ask what stands there: a file or a link of that name
    // gives false too.
    if (::GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    failNow(QStringLiteral("Nie można utworzyć folderu"), path);
}

void removeFlatFolder(const QString& path)
{
    if (entryKind(path) != EntryKind::Folder)
        throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
    const QList<FolderEntry> entries = listFolder(path);
    // All entries are checked before the first is deleted, so a folder refused for a subfolder
    // keeps its files.
    for (const FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder)
            throw HistoryError(QStringLiteral("%1 zawiera folder %2; nie usunięto go")
                                   .arg(QDir::toNativeSeparators(path), entry.name));
    }
    for (const FolderEntry& entry : entries) {
        const QString file = childPath(path, entry.name);
        // Links are removed as entries, leaving their targets alone. An entry that has gone since
        // the listing is passed over.
        if (!windows::deleteEntry(file) && !isMissing(::GetLastError()))
            failNow(QStringLiteral("Nie można usunąć"), file);
    }
    // Takes only an empty folder, so a file added since the listing makes this fail and is not
    // lost.
    if (!::RemoveDirectoryW(windows::systemPath(path).c_str()))
        failNow(QStringLiteral("Nie można usunąć folderu"), path);
}

bool systemLink(const QString& from, const QString& to, QString* reason)
{
    // The new name comes first and the existing file second, the reverse of this function's own
    // order.
    if (::CreateHardLinkW(windows::systemPath(to).c_str(), windows::systemPath(from).c_str(), nullptr))
        return true;
    if (reason)
        *reason = reasonText(::GetLastError());
    return false;
}

// NTFS, the file system of nearly every Windows disk, shares no blocks
// between files.
bool systemClone(int source, int target, QString* reason)
{
    Q_UNUSED(source);
    Q_UNUSED(target);
    if (reason)
        *reason = reasonText(ERROR_NOT_SUPPORTED);
    return false;
}

QByteArray sha256File(const QString& path)
{
    // The consumer ignores the bytes; only the hash is wanted.
    return readThrough(path, [](const char*, qint64) {});
}

bool cloneFile(const QString& from, const QString& to, int permissions, bool synced, const CloneCall& clone)
{
    // Has no effect here, because finishNew flushes in either case.
    Q_UNUSED(synced);
    const Handle in(openForReading(from));
    // Opened after the source, so that an unreadable source leaves no target behind. It also stays
    // outside the try: if the name is already taken, the cleanup must not delete the file that was
    // there.
    Handle out(createNew(to, permissions));
    try {
        // The clone call takes descriptors: copies of the handles, each owned
        // by a descriptor of its own.
        HANDLE inCopy = nullptr;
        // A failed duplication leaves the null, which becomes descriptor -1 below, and the clone
        // call is then not made.
        HANDLE outCopy = nullptr;
        const HANDLE self = ::GetCurrentProcess();
        ::DuplicateHandle(self, in.get(), self, &inCopy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        ::DuplicateHandle(self, out.get(), self, &outCopy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        const int inFd = inCopy ? windows::adoptHandle(inCopy, _O_RDONLY | _O_BINARY) : -1;
        const int outFd = outCopy ? windows::adoptHandle(outCopy, _O_WRONLY | _O_BINARY) : -1;
        QString reason;
        const bool cloned = inFd >= 0 && outFd >= 0 && clone(inFd, outFd, &reason);
        // Both descriptors are closed whatever the outcome, as an open duplicate of the target
        // would block its deletion below.
        if (inFd >= 0)
            ::_close(inFd);
        if (outFd >= 0)
            ::_close(outFd);
        if (!cloned) {
            // The target was opened without sharing deletion, so it must be closed before it can
            // be removed. False then tells the caller that cloning did not work and that no target
            // remains.
            out.close();
            removeEntry(to);
            return false;
        }
        takeTime(in.get(), out.get(), to);
        finishNew(out, to);
    } catch (const HistoryError&) {
        out.close();
        // deleteEntry reports by its result, whereas removeEntry could throw and replace the error
        // being passed on.
        windows::deleteEntry(to);
        throw;
    }
    return true;
}

QByteArray copyFile(const QString& from, const QString& to, int permissions, bool synced)
{
    Q_UNUSED(synced);
    const Handle in(openForReading(from));
    Handle out(createNew(to, permissions));
    try {
        // One pass both copies and hashes, so the result describes the very bytes handed to the
        // target.
        const QByteArray hash = readThrough(in.get(), from, [&](const char* data, qint64 count) {
            writeAll(out.get(), data, count, to);
        });
        takeTime(in.get(), out.get(), to);
        finishNew(out, to);
        return hash;
    } catch (const HistoryError&) {
        // Closed first, since the open handle would block the deletion; a read-only target is
        // handled by deleteEntry.
        out.close();
        windows::deleteEntry(to);
        throw;
    }
}

void writeNewFile(const QString& path, const QByteArray& bytes)
{
    // Fails if the name is taken. A failure later on is not cleaned up here; replaceFile does that
    // for its temporary file.
    Handle out(createNew(path));
    writeAll(out.get(), bytes.constData(), bytes.size(), path);
    finishNew(out, path);
}

void replaceFile(const QString& path, const QByteArray& bytes)
{
    // "state.json" is written as "state.json.new" in the same folder, so the rename stays on one
    // volume. A leftover of that name goes first, as writeNewFile accepts no existing entry.
    const QString temporary = path + QStringLiteral(".new");
    removeEntry(temporary);
    try {
        writeNewFile(temporary, bytes);
        renameEntry(temporary, path);
    } catch (const HistoryError&) {
        // The old file keeps its name until the rename succeeds, so only the temporary copy is
        // dropped.
        windows::deleteEntry(temporary);
        throw;
    }
}

QByteArray readSmallFile(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    readThrough(path, [&](const char* data, qint64 count) {
        // Checked before appending, so the result never exceeds the limit, while a file of exactly
        // maxBytes passes. With a limit of 100000, a file of 100001 bytes fails on its second
        // chunk: 65536 + 34465.
        if (bytes.size() + count > maxBytes)
            throw HistoryError(QStringLiteral("%1 jest za duży").arg(QDir::toNativeSeparators(path)));
        bytes.append(data, count);
    });
    return bytes;
}

void renameEntry(const QString& from, const QString& to)
{
    if (!windows::moveReplacing(from, to))
        failNow(QStringLiteral("Nie można zmienić nazwy"), from);
}

void removeEntry(const QString& path)
{
    // An entry already missing counts as removed, so callers need not look first.
    if (!windows::deleteEntry(path) && !isMissing(::GetLastError()))
        failNow(QStringLiteral("Nie można usunąć"), path);
}

// NTFS keeps a folder's entries in its journal; a folder handle takes no
// flush everywhere, so only the folder's being there is checked.
void syncFolder(const QString& path)
{
    [[maybe_unused]] const Handle folder(openFolder(path));
}

// Every file was flushed as it was finished (finishNew).
void syncFileSystem(const QString& path)
{
    [[maybe_unused]] const Handle folder(openFolder(path));
}

void setPermissions(const QString& path, int permissions)
{
    const Handle file(windows::openEntry(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, ShareAll, OPEN_EXISTING));
    HandleInfo info;
    // Only attribute access is asked for, so a read-only file can be opened and made writable
    // again.
    if (!file.isValid() || !windows::handleInfo(file.get(), &info))
        failNow(QStringLiteral("Nie można zmienić uprawnień pliku"), path);
    if (info.isFolder() || info.isLink())
        notRegular(path);
    // Only the read-only bit changes; others, such as hidden, are kept. 0644 clears it and 0444
    // sets it.
    const DWORD attributes = (permissions & 0222) ? info.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)
                                                  : info.attributes | FILE_ATTRIBUTE_READONLY;
    if (!windows::setAttributes(file.get(), attributes))
        failNow(QStringLiteral("Nie można zmienić uprawnień pliku"), path);
}

qint64 freeBytes(const QString& folder)
{
    ULARGE_INTEGER available{};
    // The first value is what the calling user may still use, so a disk quota can make it smaller
    // than the free space of the whole disk.
    if (!::GetDiskFreeSpaceExW((windows::systemPath(folder) + L"\\").c_str(), &available, nullptr, nullptr))
        failNow(QStringLiteral("Nie można sprawdzić"), folder);
    return qint64(available.QuadPart);
}

} // namespace norvane::history
