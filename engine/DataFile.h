#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace norvane {

// A data file that cannot be created, opened, written or read.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Data files hold one message per 512-byte slot (docs/protocol.md §10);
// nothing stays open between two messages or two chunks.

// Replaces whatever is at the path by an empty file.
void startDataFile(const std::string& path);

// Writes the message at slot * 512 of an existing file.
void storeInSlot(const std::string& path, int slot, const std::uint8_t* bytes, std::size_t count);

// A file being received lies under this name beside its data file until it is
// complete. The name ends in neither the data file's extension nor anything a
// data file name can hold, so nothing takes it for a data file.
std::string partialDataFilePath(const std::string& path);
inline constexpr char PartialSuffix[] = ".partial";
// Its size, or 0 when there is none.
std::int64_t partialDataFileSize(const std::string& partialPath);

// Puts the complete file at partialPath in the place of the data file at path,
// in one step: a crash leaves either the old data file or the new one. Its
// content reaches the disk first.
void completeDataFile(const std::string& partialPath, const std::string& path);

// A data file that can be sent: a regular file itself, not a link, a device or
// a pipe.
bool dataFileExists(const std::string& path);
std::int64_t dataFileSize(const std::string& path);

// Reads up to count bytes from slot * 512; returns how many there were.
std::size_t readSlot(const std::string& path, int slot, std::uint8_t* buffer, std::size_t count);

} // namespace norvane
