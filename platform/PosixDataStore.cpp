#include "platform/FolderDataStore.h"

#include "engine/ControlBytes.h"
#include "engine/DataFileName.h"
#include "platform/SystemErrorText.h"

#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane {

namespace {

// A write past the process's file-size limit fails as a full disk does, in
// words of its own: a bare "file too large" would read as a fault of the file.
QString reasonText(int error)
{
    if (error == EFBIG)
        return QStringLiteral("Plik przekracza dozwolony rozmiar (limit rozmiaru pliku procesu)");
    QString text = systemErrorText(error);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

[[noreturn]] void fail(const char* what, const std::string& path, int error)
{
    QString message = QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(what), QString::fromStdString(path));
    if (error != 0)
        message += QStringLiteral(". ") + reasonText(error);
    throw DataFileError(message.toStdString());
}

off_t slotOffset(int slot)
{
    return static_cast<off_t>(slot) * static_cast<off_t>(SlotSize);
}

bool isRegularFile(const std::string& path, struct stat* info)
{
    return ::lstat(path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

} // namespace

FolderDataStore::FolderDataStore(std::string folder)
    : m_folder(std::move(folder))
{
}

FolderDataStore::~FolderDataStore()
{
    abandonFile();
    closeSending();
}

void FolderDataStore::setFolder(const std::string& folder)
{
    abandonFile();
    closeSending();
    m_folder = folder;
}

std::string FolderDataStore::pathOf(const std::string& name) const
{
    return dataFilePath(m_folder, name);
}

void FolderDataStore::beginFile(const std::string& name)
{
    abandonFile();
    const std::string partial = pathOf(name) + PartialSuffix;
    // A leftover staging copy goes by its name, whatever it is; a link is
    // removed, never what it points to. A folder of that name is left alone
    // and the creation below fails on it.
    struct stat info {};
    if (::lstat(partial.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::unlink(partial.c_str()) != 0)
        fail("Nie można utworzyć pliku", partial, errno);
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("Nie można utworzyć pliku", partial, errno);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail("Nie można utworzyć pliku", partial, error);
    }
    m_fd = fd;
    m_name = name;
    m_device = static_cast<unsigned long long>(info.st_dev);
    m_inode = static_cast<unsigned long long>(info.st_ino);
}

void FolderDataStore::storeSlot(int slot, const std::uint8_t* bytes, std::size_t count)
{
    if (m_fd < 0)
        fail("Nie można zapisać pliku", pathOf(m_name) + PartialSuffix, EBADF);
    if (m_syncFailed)
        fail("Nie można zapisać pliku", pathOf(m_name) + PartialSuffix, m_syncFailed);
    std::size_t written = 0;
    while (written < count) {
        const ssize_t n = ::pwrite(m_fd, bytes + written, count - written,
                                   slotOffset(slot) + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        // A message that did not reach the file must not be acknowledged.
        if (n <= 0)
            fail("Nie można zapisać pliku", pathOf(m_name) + PartialSuffix, n < 0 ? errno : ENOSPC);
        written += static_cast<std::size_t>(n);
    }
}

bool FolderDataStore::namesStagingFile(const std::string& path) const
{
    struct stat info {};
    return isRegularFile(path, &info) && static_cast<unsigned long long>(info.st_dev) == m_device
        && static_cast<unsigned long long>(info.st_ino) == m_inode;
}

void FolderDataStore::completeFile()
{
    const std::string path = pathOf(m_name);
    const std::string partial = path + PartialSuffix;
    if (m_fd < 0)
        fail("Nie można zapisać pliku", partial, EBADF);
    // Something else put under the staging name must never take the data
    // file's place.
    if (!namesStagingFile(partial))
        throw DataFileError("Nie można zapisać pliku \"" + partial + "\". Podmieniono go w trakcie odbioru");
    // After a failed sync the system may have dropped pages it still reports
    // as written, and a second sync can succeed without them: the copy is
    // never synced again nor renamed, and stays as the staging copy.
    if (m_syncFailed)
        fail("Nie można zapisać pliku", partial, m_syncFailed);
    if (::fsync(m_fd) != 0) {
        m_syncFailed = errno;
        fail("Nie można zapisać pliku", partial, m_syncFailed);
    }
    // The old data file stays whole until the new one takes its name; a
    // folder of that name is never replaced.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        fail("Nie można utworzyć pliku", path, EISDIR);
    if (::rename(partial.c_str(), path.c_str()) != 0)
        fail("Nie można utworzyć pliku", path, errno);
    // The new name must reach the disk too, or a power cut can bring back
    // the old copy after the device was told this one is stored.
    const std::string folder = m_folder.empty() ? std::string(".") : m_folder;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        fail("Nie można zapisać pliku", path, errno);
    const bool synced = ::fsync(folderFd) == 0;
    const int syncError = errno;
    ::close(folderFd);
    if (!synced)
        fail("Nie można zapisać pliku", path, syncError);
    ::close(m_fd);
    m_fd = -1;
    m_name.clear();
}

void FolderDataStore::abandonFile()
{
    if (m_fd >= 0) {
        // A staging copy that took no byte (a full disk at the first message)
        // has nothing to look at; one that took any stays whole.
        struct stat info {};
        const std::string partial = pathOf(m_name) + PartialSuffix;
        if (::fstat(m_fd, &info) == 0 && info.st_size == 0 && namesStagingFile(partial))
            ::unlink(partial.c_str());
        ::close(m_fd);
    }
    m_fd = -1;
    m_name.clear();
    m_syncFailed = 0;
}

std::int64_t FolderDataStore::stagedSize(const std::string& name) const
{
    struct stat info {};
    return isRegularFile(pathOf(name) + PartialSuffix, &info) ? static_cast<std::int64_t>(info.st_size) : 0;
}

std::int64_t FolderDataStore::openForSending(const std::string& name)
{
    closeSending();
    const std::string path = pathOf(name);
    // Looked at before it is opened: opening a device can disturb it.
    struct stat info {};
    if (!isRegularFile(path, &info))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP))
        return -1;
    if (fd < 0)
        fail("Nie można otworzyć pliku", path, errno);
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail("Nie można otworzyć pliku", path, error);
    }
    // Put in its place between the look and the open.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    m_sendingFd = fd;
    m_sendingName = name;
    return static_cast<std::int64_t>(info.st_size);
}

std::size_t FolderDataStore::readSlot(int slot, std::uint8_t* buffer, std::size_t count)
{
    const std::string path = pathOf(m_sendingName);
    if (m_sendingFd < 0)
        fail("Nie można odczytać pliku", path, EBADF);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(m_sendingFd, buffer + got, count - got, slotOffset(slot) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("Nie można odczytać pliku", path, errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void FolderDataStore::closeSending()
{
    if (m_sendingFd >= 0)
        ::close(m_sendingFd);
    m_sendingFd = -1;
    m_sendingName.clear();
}

} // namespace norvane
