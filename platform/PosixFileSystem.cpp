/*
 * Works on files and folders through POSIX calls and reports most failures as a HistoryError with
 * a Polish message. One hashing read loop serves sha256File, copyFile and readSmallFile, each with
 * its own consumer. New files are created exclusively, then written and closed with every step
 * checked; replaceFile adds a temporary name and a rename. No function here syncs the folder after
 * changing a name in it, so a caller that needs the change to survive a power loss calls
 * syncFolder or syncFileSystem afterwards.
 */
#include "platform/FileSystem.h"

#include "platform/HistoryError.h"
#include "platform/SystemErrorText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace norvane::history {

namespace {

constexpr qint64 CopyChunk = 64 * 1024;

// Opened without following a link, a symbolic link is refused as ELOOP.
QString reasonText(int error)
{
    return error == ELOOP ? QStringLiteral("to dowiązanie symboliczne") : systemErrorText(error);
}

// The error comes as an argument, since building the message could change errno.
[[noreturn]] void fail(const QString& what, const QString& path, int error)
{
    throw HistoryError(QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reasonText(error)));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A descriptor closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        // Negative after a failed open or an earlier close().
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same number twice, perhaps hitting a file opened since.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close is seen.
    int close()
    {
        const int result = ::close(m_fd);
        // Cleared even if the close failed: Linux has freed the number by then, and the destructor
        // must not close it again.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Link can come out only for a mode taken without following links, as entryKind and entriesOf do.
EntryKind kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return EntryKind::Link;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

FileStat statOf(const struct stat& info)
{
    FileStat stat;
    stat.size = qint64(info.st_size);
    // Nanoseconds since 1970 in one number: 2 s and 5 ns give 2000000005.
    stat.mtimeNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stat.ctimeNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stat.inode = quint64(info.st_ino);
    stat.device = quint64(info.st_dev);
    stat.links = quint64(info.st_nlink);
    // Unlike 0777, this mask also keeps the set-user-ID, set-group-ID and sticky bits.
    stat.permissions = int(info.st_mode & 07777);
    return stat;
}

// O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. The type is checked on the
// descriptor, so it holds for the very file that is read even if the path is replaced meanwhile.
// The caller owns the descriptor.
int openForReading(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail(QStringLiteral("Nie można otworzyć pliku"), path, errno);
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw HistoryError(
            QStringLiteral("%1 nie jest zwykłym plikiem").arg(QDir::toNativeSeparators(path)));
    }
    return fd;
}

// O_EXCL refuses an existing entry, even a dangling link, so nothing is overwritten. The umask
// still cuts the permissions: 0666 under umask 022 gives 0644.
int createNew(const QString& path, int permissions = 0644)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          mode_t(permissions));
    if (fd < 0)
        fail(QStringLiteral("Nie można utworzyć pliku"), path, errno);
    return fd;
}

// write may take less than it is offered: if 40000 of 65536 bytes go out, the next round offers
// the remaining 25536. An interrupted call is repeated.
void writeAll(int fd, const char* data, qint64 count, const QString& path)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, size_t(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Nie można zapisać pliku"), path, errno);
        }
        data += written;
        count -= written;
    }
}

// The close is checked too, because some file systems, NFS among them, may report a failed write
// only there. With synced false the bytes may still be in memory on return, and making them
// durable is left to the caller.
void finishNew(Descriptor& fd, const QString& path, bool synced = true)
{
    if (synced && ::fsync(fd.get()) != 0)
        fail(QStringLiteral("Nie można zapisać pliku"), path, errno);
    if (fd.close() != 0)
        fail(QStringLiteral("Nie można zapisać pliku"), path, errno);
}

// Reads the whole open file through consume; returns its SHA-256.
template<typename Consume>
QByteArray readThrough(const Descriptor& fd, const QString& path, Consume consume)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(CopyChunk, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Nie można odczytać pliku"), path, errno);
        }
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), got));
        // The consumer gets the same bytes in the same order as the hash. For an empty file it is
        // not called, and the result is the hash of no bytes.
        consume(buffer.constData(), qint64(got));
    }
    // 64 lower-case hex digits, not the 32 raw bytes.
    return hash.result().toHex();
}

// The folder itself, never a link where it should be.
int openFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Nie można odczytać folderu"), folder, errno);
    return fd;
}

// Every entry of the open folder but "." and ".."; fd stays open.
QList<FolderEntry> entriesOf(int fd, const QString& folder)
{
    // closedir also closes the descriptor given to fdopendir, so that one is a duplicate. Both
    // share one read position: a second listing through the same fd would go on from where the
    // first ended.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!dir) {
        // Saved before close can change errno.
        const int error = errno;
        if (copy >= 0)
            ::close(copy);
        fail(QStringLiteral("Nie można odczytać folderu"), folder, error);
    }
    QList<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        FolderEntry item;
        // Decoding may not be reversible for a name that is invalid in the locale's encoding, so
        // the raw bytes are kept and removeFlatFolder unlinks by them.
        item.encodedName = QByteArray(entry->d_name);
        item.name = QFile::decodeName(item.encodedName);
        struct stat info;
        // An entry that cannot be examined, for instance one removed since readdir, is still
        // listed, with the kind and stat a new FolderEntry has.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            item.kind = kindOf(info.st_mode);
            item.stat = statOf(info);
        }
        entries << item;
    }
    ::closedir(dir);
    return entries;
}

template<typename Consume>
QByteArray readThrough(const QString& path, Consume consume)
{
    const Descriptor fd(openForReading(path));
    return readThrough(fd, path, consume);
}

// The new file to takes from's modification time, so that a kept or
// restored file shows when its bytes were received.
void takeTime(const Descriptor& from, const Descriptor& to, const QString& path)
{
    struct stat info;
    if (::fstat(from.get(), &info) != 0)
        fail(QStringLiteral("Nie można sprawdzić"), path, errno);
    // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (::futimens(to.get(), times) != 0)
        fail(QStringLiteral("Nie można zapisać pliku"), path, errno);
}

} // namespace

// Looks at the entry itself, so a link is a Link whatever it points to. For Missing, stat is not
// written.
EntryKind entryKind(const QString& path, FileStat* stat)
{
    struct stat info;
    if (::lstat(encoded(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return EntryKind::Missing;
        fail(QStringLiteral("Nie można sprawdzić"), path, errno);
    }
    if (stat)
        *stat = statOf(info);
    return kindOf(info.st_mode);
}

QList<FolderEntry> listFolder(const QString& folder)
{
    Descriptor fd(openFolder(folder));
    return entriesOf(fd.get(), folder);
}

// True only if this call made the folder; false if it was there already. A link is refused even
// when it leads to a folder.
bool ensureFolder(const QString& path)
{
    switch (entryKind(path)) {
    case EntryKind::Folder:
        return false;
    case EntryKind::Missing: {
        const bool made = ::mkdir(encoded(path).constData(), 0755) == 0;
        // EEXIST means that something took the name after the first look; the second look decides
        // whether it is a folder.
        if (!made && errno != EEXIST)
            fail(QStringLiteral("Nie można utworzyć folderu"), path, errno);
        if (entryKind(path) != EntryKind::Folder)
            throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
        return made;
    }
    case EntryKind::Link:
        throw HistoryError(QStringLiteral("%1 jest dowiązaniem symbolicznym, a powinien być folderem")
                               .arg(QDir::toNativeSeparators(path)));
    default:
        throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
    }
}

// mkdir is the only test, so of two processes racing for one name just one gets true. An existing
// entry of another kind also gives false, unlike in ensureFolder.
bool makeNewFolder(const QString& path)
{
    if (::mkdir(encoded(path).constData(), 0755) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    fail(QStringLiteral("Nie można utworzyć folderu"), path, errno);
}

// All entries are checked before the first is removed, so a folder found to hold a subfolder is
// refused with its files intact.
void removeFlatFolder(const QString& path)
{
    if (entryKind(path) != EntryKind::Folder)
        throw HistoryError(QStringLiteral("%1 nie jest folderem").arg(QDir::toNativeSeparators(path)));
    Descriptor fd(openFolder(path));
    const QList<FolderEntry> entries = entriesOf(fd.get(), path);
    for (const FolderEntry& entry : entries) {
        if (entry.kind == EntryKind::Folder)
            throw HistoryError(QStringLiteral("%1 zawiera folder %2; nie usunięto go")
                                   .arg(QDir::toNativeSeparators(path), entry.name));
    }
    for (const FolderEntry& entry : entries) {
        // Names are resolved against the open folder, and a link is removed itself, not its
        // target. An entry already gone counts as removed.
        if (::unlinkat(fd.get(), entry.encodedName.constData(), 0) != 0 && errno != ENOENT)
            fail(QStringLiteral("Nie można usunąć"), path + QLatin1Char('/') + entry.name, errno);
    }
    fd.close();
    // Works by path and needs an empty folder: a file added since the listing makes it fail.
    if (::rmdir(encoded(path).constData()) != 0)
        fail(QStringLiteral("Nie można usunąć folderu"), path, errno);
}

// Both names then stand for one inode, so content changed through one shows through the other. A
// refusal, such as for two different file systems, is returned rather than thrown.
bool systemLink(const QString& from, const QString& to, QString* reason)
{
    if (::link(encoded(from).constData(), encoded(to).constData()) == 0)
        return true;
    if (reason)
        *reason = reasonText(errno);
    return false;
}

// Lets the target share the source's blocks until either is changed, which needs a file system
// that supports it, such as Btrfs. Without FICLONE in the headers the result is the same as for a
// refusal.
bool systemClone(int source, int target, QString* reason)
{
#ifdef FICLONE
    if (::ioctl(target, FICLONE, source) == 0)
        return true;
    const int error = errno;
#else
    Q_UNUSED(source);
    Q_UNUSED(target);
    const int error = EOPNOTSUPP;
#endif
    if (reason)
        *reason = reasonText(error);
    return false;
}

QByteArray sha256File(const QString& path)
{
    return readThrough(path, [](const char*, qint64) {});
}

// False means that clone refused and the new file is gone again, so the same name is free for
// copyFile. Other failures throw.
bool cloneFile(const QString& from, const QString& to, int permissions, bool synced, const CloneCall& clone)
{
    const Descriptor in(openForReading(from));
    // Stays outside the try: if the name is already taken, the handler must not unlink a file this
    // call did not make.
    Descriptor out(createNew(to, permissions));
    try {
        QString reason;
        if (!clone(in.get(), out.get(), &reason)) {
            out.close();
            removeEntry(to);
            return false;
        }
        takeTime(in, out, to);
        finishNew(out, to, synced);
    } catch (const HistoryError&) {
        ::unlink(encoded(to).constData());
        throw;
    }
    return true;
}

// Hashes the bytes on their way to the new file, so the result needs no second read.
QByteArray copyFile(const QString& from, const QString& to, int permissions, bool synced)
{
    const Descriptor in(openForReading(from));
    Descriptor out(createNew(to, permissions));
    try {
        const QByteArray hash
            = readThrough(in, from, [&](const char* data, qint64 count) { writeAll(out.get(), data, count, to); });
        // After the last write, which would set a new modification time, and before finishNew
        // closes the descriptor.
        takeTime(in, out, to);
        finishNew(out, to, synced);
        return hash;
    } catch (const HistoryError&) {
        ::unlink(encoded(to).constData());
        throw;
    }
}

// Leaves cleaning up after a failed write to the caller, as replaceFile does.
void writeNewFile(const QString& path, const QByteArray& bytes)
{
    Descriptor out(createNew(path));
    writeAll(out.get(), bytes.constData(), bytes.size(), path);
    finishNew(out, path);
}

// The bytes are synced under the temporary name before the rename swaps them in, so a reader
// opening path finds either the whole old content or the whole new one. A ".new" file left by an
// interrupted run is removed first, since createNew would refuse it.
void replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString temporary = path + QStringLiteral(".new");
    removeEntry(temporary);
    try {
        writeNewFile(temporary, bytes);
        renameEntry(temporary, path);
    } catch (const HistoryError&) {
        ::unlink(encoded(temporary).constData());
        throw;
    }
}

QByteArray readSmallFile(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    readThrough(path, [&](const char* data, qint64 count) {
        // Counts bytes actually read, so a file that grows meanwhile is caught too. With maxBytes
        // 100000, pieces of 65536 and 40000 make 105536 and are refused; exactly 100000 passes.
        if (bytes.size() + count > maxBytes)
            throw HistoryError(QStringLiteral("%1 jest za duży").arg(QDir::toNativeSeparators(path)));
        bytes.append(data, count);
    });
    return bytes;
}

// Replaces an existing file at to in one step. Both paths must lie on one file system.
void renameEntry(const QString& from, const QString& to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        fail(QStringLiteral("Nie można zmienić nazwy"), from, errno);
}

// A missing entry is no error, so a removal can be repeated.
void removeEntry(const QString& path)
{
    if (::unlink(encoded(path).constData()) != 0 && errno != ENOENT)
        fail(QStringLiteral("Nie można usunąć"), path, errno);
}

// Makes names created, renamed or removed in the folder durable, not the contents of its files.
void syncFolder(const QString& path)
{
    Descriptor fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        fail(QStringLiteral("Nie można zapisać folderu"), path, errno);
}

// Writes out the whole file system that holds the folder, so one call can cover many files made
// with synced false.
void syncFileSystem(const QString& path)
{
    const Descriptor fd(::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0 || ::syncfs(fd.get()) != 0)
        fail(QStringLiteral("Nie można zapisać folderu"), path, errno);
}

// Refuses links and special files by way of openForReading, so this user must be able to read the
// file. The umask plays no part here.
void setPermissions(const QString& path, int permissions)
{
    const Descriptor fd(openForReading(path));
    if (::fchmod(fd.get(), mode_t(permissions)) != 0)
        fail(QStringLiteral("Nie można zmienić uprawnień pliku"), path, errno);
}

// Counts what this user may fill, which can be less than all free space where some is reserved for
// root.
qint64 freeBytes(const QString& folder)
{
    return QStorageInfo(folder).bytesAvailable();
}

} // namespace norvane::history
