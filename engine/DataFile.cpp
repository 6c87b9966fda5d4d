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

std::string Reason()
{
    return errno != 0 ? std::string(". ") + std::strerror(errno) : std::string();
}

[[noreturn]] void Fail(const char* what, const std::string& path)
{
    throw DataFileError(std::string(what) + " \"" + path + "\"" + Reason());
}

std::streamoff SlotOffset(int slot)
{
    return static_cast<std::streamoff>(slot) * static_cast<std::streamoff>(SlotSize);
}

} // namespace

void StartDataFile(const std::string& path)
{
    // Only a file is replaced: a folder of that name, even an empty one, is
    // left alone and the creation below fails on it.
    std::error_code ignored;
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::directory)
        std::filesystem::remove(path, ignored);
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        Fail("Cannot create file", path);
}

void StoreInSlot(const std::string& path, int slot, const std::uint8_t* bytes, std::size_t count)
{
    errno = 0;
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    if (!file)
        Fail("Cannot open file", path);
    file.seekp(SlotOffset(slot));
    file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    file.close();
    // A message that did not reach the disk must not be acknowledged.
    if (!file)
        Fail("Cannot write file", path);
}

std::string PartialDataFilePath(const std::string& path)
{
    return path + PartialSuffix;
}

std::int64_t PartialDataFileSize(const std::string& partialPath)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(partialPath, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void CompleteDataFile(const std::string& partialPath, const std::string& path)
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
    if (!synced)
        Fail("Cannot write file", partialPath);
    // The old data file stays whole until the new one takes its name; a folder
    // of that name is never replaced.
    std::error_code error;
    if (std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::directory) {
        errno = EISDIR;
        Fail("Cannot create file", path);
    }
    std::filesystem::rename(partialPath, path, error);
    if (error) {
        errno = error.value();
        Fail("Cannot create file", path);
    }
}

bool DataFileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

std::int64_t DataFileSize(const std::string& path)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        Fail("Cannot open file", path);
    const std::streamoff size = file.tellg();
    if (size < 0)
        Fail("Cannot read file", path);
    return static_cast<std::int64_t>(size);
}

std::size_t ReadSlot(const std::string& path, int slot, std::uint8_t* buffer, std::size_t count)
{
    errno = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail("Cannot open file", path);
    file.seekg(SlotOffset(slot));
    file.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
    if (file.bad())
        Fail("Cannot read file", path);
    return static_cast<std::size_t>(file.gcount());
}

} // namespace norvane
