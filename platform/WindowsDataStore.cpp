#include "platform/FolderDataStore.h"

#include "engine/ControlBytes.h"
#include "engine/DataFileName.h"
#include "platform/SystemErrorText.h"
#include "platform/WindowsFile.h"
#include "platform/WindowsHandle.h"

#include <QDir>
#include <QString>

#include <fcntl.h>
#include <io.h>

// The descriptors are C runtime ones that own the Windows handles, so that the
// store keeps one layout on both systems.
namespace norvane {

namespace {

using windows::Handle;
using windows::HandleInfo;

QString reasonText(DWORD error)
{
    QString text = systemErrorText(int(error));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

[[noreturn]] void fail(const char* what, const std::string& path, DWORD error)
{
    QString message = QStringLiteral("%1 \"%2\"").arg(QString::fromUtf8(what),
                                                      QDir::toNativeSeparators(QString::fromStdString(path)));
    if (error != 0)
        message += QStringLiteral(". ") + reasonText(error);
    throw DataFileError(message.toStdString());
}

[[noreturn]] void failNow(const char* what, const std::string& path)
{
    fail(what, path, ::GetLastError());
}

QString qPath(const std::string& path)
{
    return QString::fromStdString(path);
}

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

OVERLAPPED at(int slot, std::size_t done)
{
    const quint64 offset = quint64(slot) * SlotSize + done;
    OVERLAPPED position{};
    position.Offset = DWORD(offset);
    position.OffsetHigh = DWORD(offset >> 32);
    return position;
}

// What stands at path, looked at without opening it through a link.
bool lookAt(const std::string& path, HandleInfo* info)
{
    const Handle entry(windows::openEntry(qPath(path), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING));
    return entry.isValid() && windows::handleInfo(entry.get(), info);
}

// A file a file system filter keeps (a cloud file) counts; a link never does.
bool isRegularFile(const HandleInfo& info)
{
    return !info.isFolder() && !info.isLink();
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
    // A leftover staging copy goes by its name, whatever it is; a link or a
    // junction is removed, never what it leads to. A folder of that name is
    // left alone and the creation below fails on it.
    HandleInfo leftover;
    if (lookAt(partial, &leftover) && (!leftover.isFolder() || leftover.isLink())
        && !windows::deleteEntry(qPath(partial)))
        failNow("Nie można utworzyć pliku", partial);
    // Held and shared for reading (a scanner, the operator's look) but for no
    // other writer. It stays open to a rename, which completeFile sees: no
    // handle here has DELETE access, which would lock out every reader that
    // does not share deleting.
    Handle file(windows::openEntry(qPath(partial), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL));
    if (!file.isValid())
        failNow("Nie można utworzyć pliku", partial);
    HandleInfo info;
    if (!windows::handleInfo(file.get(), &info))
        failNow("Nie można utworzyć pliku", partial);
    const int fd = windows::adoptHandle(file.get(), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        fail("Nie można utworzyć pliku", partial, ERROR_TOO_MANY_OPEN_FILES);
    file.release();
    m_fd = fd;
    m_name = name;
    m_device = info.identity.volume;
    m_inode = info.identity.index;
}

void FolderDataStore::storeSlot(int slot, const std::uint8_t* bytes, std::size_t count)
{
    const std::string partial = pathOf(m_name) + PartialSuffix;
    if (m_fd < 0)
        fail("Nie można zapisać pliku", partial, ERROR_INVALID_HANDLE);
    if (m_syncFailed)
        fail("Nie można zapisać pliku", partial, DWORD(m_syncFailed));
    std::size_t written = 0;
    while (written < count) {
        OVERLAPPED position = at(slot, written);
        DWORD n = 0;
        // A message that did not reach the file must not be acknowledged.
        if (!::WriteFile(handleOf(m_fd), bytes + written, DWORD(count - written), &n, &position))
            failNow("Nie można zapisać pliku", partial);
        if (n == 0)
            fail("Nie można zapisać pliku", partial, ERROR_DISK_FULL);
        written += n;
    }
}

bool FolderDataStore::namesStagingFile(const std::string& path) const
{
    HandleInfo info;
    return lookAt(path, &info) && isRegularFile(info) && info.identity.volume == m_device
        && info.identity.index == m_inode;
}

void FolderDataStore::completeFile()
{
    const std::string path = pathOf(m_name);
    const std::string partial = path + PartialSuffix;
    if (m_fd < 0)
        fail("Nie można zapisać pliku", partial, ERROR_INVALID_HANDLE);
    if (!namesStagingFile(partial))
        throw DataFileError("Cannot write file \"" + partial + "\". It was replaced while being received");
    // A copy whose flush failed once is never flushed again nor renamed: it
    // stays as the staging copy.
    if (m_syncFailed)
        fail("Nie można zapisać pliku", partial, DWORD(m_syncFailed));
    const HANDLE held = handleOf(m_fd);
    if (!::FlushFileBuffers(held)) {
        m_syncFailed = int(::GetLastError());
        fail("Nie można zapisać pliku", partial, DWORD(m_syncFailed));
    }
    // The old data file stays whole until the new one takes its name; a
    // folder of that name is never replaced.
    HandleInfo target;
    if (lookAt(path, &target) && target.isFolder())
        fail("Nie można utworzyć pliku", path, ERROR_DIRECTORY);
    // The held file itself takes the name, through a handle to that very
    // file, whatever stands under the staging name by now.
    Handle renaming(::ReOpenFile(held, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0));
    if (!renaming.isValid() || !windows::renameOpenFile(renaming.get(), qPath(path)))
        failNow("Nie można utworzyć pliku", path);
    renaming.close();
    // The new name reaches the disk with the file's own metadata.
    if (!::FlushFileBuffers(held))
        failNow("Nie można zapisać pliku", path);
    ::_close(m_fd);
    m_fd = -1;
    m_name.clear();
}

void FolderDataStore::abandonFile()
{
    if (m_fd >= 0)
        ::_close(m_fd);
    m_fd = -1;
    m_name.clear();
    m_syncFailed = 0;
}

std::int64_t FolderDataStore::stagedSize(const std::string& name) const
{
    HandleInfo info;
    return lookAt(pathOf(name) + PartialSuffix, &info) && isRegularFile(info) ? info.size : 0;
}

std::int64_t FolderDataStore::openForSending(const std::string& name)
{
    closeSending();
    const std::string path = pathOf(name);
    // Shared for deleting, so that a restore can still put a file in its place.
    HandleInfo info;
    Handle file(windows::openFileForReading(qPath(path), FILE_SHARE_READ | FILE_SHARE_DELETE, &info));
    if (!file.isValid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_CANT_ACCESS_FILE)
            return -1;
        fail("Nie można otworzyć pliku", path, error);
    }
    if (!isRegularFile(info) || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        return -1;
    const int fd = windows::adoptHandle(file.get(), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        fail("Nie można otworzyć pliku", path, ERROR_TOO_MANY_OPEN_FILES);
    file.release();
    m_sendingFd = fd;
    m_sendingName = name;
    return info.size;
}

std::size_t FolderDataStore::readSlot(int slot, std::uint8_t* buffer, std::size_t count)
{
    const std::string path = pathOf(m_sendingName);
    if (m_sendingFd < 0)
        fail("Nie można odczytać pliku", path, ERROR_INVALID_HANDLE);
    std::size_t got = 0;
    while (got < count) {
        OVERLAPPED position = at(slot, got);
        DWORD n = 0;
        if (!::ReadFile(handleOf(m_sendingFd), buffer + got, DWORD(count - got), &n, &position)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            failNow("Nie można odczytać pliku", path);
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

void FolderDataStore::closeSending()
{
    if (m_sendingFd >= 0)
        ::_close(m_sendingFd);
    m_sendingFd = -1;
    m_sendingName.clear();
}

} // namespace norvane
