#include "engine/DataFile.h"

#include "engine/ControlBytes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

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

bool DataFileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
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
