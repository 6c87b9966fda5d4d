#pragma once

#include <cstdint>
#include <string>

namespace norvane {

// The data file name from a file header's five name bytes (docs/protocol.md §10).
std::string dataFileName(const std::uint8_t nameBytes[5]);

// The path of a data file in the working folder (docs/protocol.md §10).
std::string dataFilePath(const std::string& workingFolder, const std::string& fileName);

char pathSeparator();

} // namespace norvane
