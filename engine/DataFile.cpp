/*
 * Does the file work of a transfer by path. A file being received is started empty, filled slot by
 * slot and moved to its final name by completeDataFile; a file to send is measured and read back
 * slot by slot. Errors are thrown through fail, which takes its detail from errno, so the
 * functions that throw clear errno first.
 */
#include "engine/DataFile.h"

#include "engine/ControlBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace norvane {

namespace {

std::string reason()
{
    // A stream can fail without setting errno; the message then ends after the path.
    return errno != 0 ? std::string(". ") + std::strerror(errno) : std::string();
}

[[noreturn]] void fail(const char* what, const std::string& path)
{
    throw DataFileError(std::string(what) + " \"" + path + "\"" + reason());
}

std::streamoff slotOffset(int slot)
{
    // Widened before multiplying, so a high slot number does not overflow int. Slot 3 starts at
    // byte 1536.
    return static_cast<std::streamoff>(slot) * static_cast<std::streamoff>(SlotSize);
}

} // namespace

void startDataFile(const std::string& path)
{
    // Only a file is replaced: a folder of that name, even an empty one, is
    // left alone and the creation below fails on it.
    std::error_code ignored;
    // A link is removed itself; opening through it would empty the file it points to.
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::directory)
        std::filesystem::remove(path, ignored);
    // Drops any error left by the removal, so that the message tells why the creation failed.
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        fail("Cannot create file", path);
}

void storeInSlot(const std::string& path, int slot, const std::uint8_t* bytes, std::size_t count)
{
    errno = 0;
    // With in and out together the other slots keep their content and a missing file is an error;
    // out alone would truncate.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file)
        fail("Cannot open file", path);
    file.seekp(slotOffset(slot));
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    // Closing flushes the buffer, so a full disk may show only here; the check has to follow it.
    file.close();
    // A message that did not reach the disk must not be acknowledged.
    if (!file)
        fail("Cannot write file", path);
}

std::string partialDataFilePath(const std::string& path)
{
    return path + PartialSuffix;
}

std::int64_t partialDataFileSize(const std::string& partialPath)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(partialPath, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void completeDataFile(const std::string& partialPath, const std::string& path)
{
    errno = 0;
#ifdef _WIN32
    const int fd = _open(partialPath.c_str(), _O_RDWR | _O_BINARY);
    const bool synced = fd >= 0 && _commit(fd) == 0;
    if (fd >= 0)
        _close(fd);
#else
    const int fd = ::open(partialPath.c_str(), O_RDWR | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
#endif
    // Checked before the rename, so a file that could not be synced keeps its partial name and the
    // old data file stays.
    if (!synced)
        fail("Cannot write file", partialPath);
    // The old data file stays whole until the new one takes its name; a folder
    // of that name is never replaced.
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory) {
        // The filesystem calls report through their error code, so errno is set by hand for fail
        // to read.
        errno = EISDIR;
        fail("Cannot create file", path);
    }
    std::filesystem::rename(partialPath, path, error);
    if (error) {
        errno = error.value();
        fail("Cannot create file", path);
    }
}

bool dataFileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

std::int64_t dataFileSize(const std::string& path)
{
    errno = 0;
    // Opened at its end, so the position is the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        fail("Cannot open file", path);
    const std::streamoff size = file.tellg();
    if (size < 0)
        fail("Cannot read file", path);
    return static_cast<std::int64_t>(size);
}

std::size_t readSlot(const std::string& path, int slot, std::uint8_t* buffer, std::size_t count)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail("Cannot open file", path);
    file.seekg(slotOffset(slot));
    file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
    // Running into the end of the file does not set bad, so a short read is no error: slot 1 of a
    // 700-byte file gives 188 bytes when 512 are asked for.
    if (file.bad())
        fail("Cannot read file", path);
    return static_cast<std::size_t>(file.gcount());
}

} // namespace norvane
