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

// Data files hold one message per 512-byte slot; nothing stays open between
// two messages or two chunks.

// Replaces whatever is at the path by an empty file.
void StartDataFile(const std::string& path);

// Writes the message at slot * 512 of an existing file.
void StoreInSlot(const std::string& path, int slot, const std::uint8_t* bytes, std::size_t count);

bool DataFileExists(const std::string& path);
std::int64_t DataFileSize(const std::string& path);

// Reads up to count bytes from slot * 512; returns how many there were.
std::size_t ReadSlot(const std::string& path, int slot, std::uint8_t* buffer, std::size_t count);

} // namespace norvane
