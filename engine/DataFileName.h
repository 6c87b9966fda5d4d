#pragma once

#include <cstdint>
#include <string>

namespace norvane {

// The data file name for the five name bytes of a file header: N1 N2 N4 N5 as
// hexadecimal, a point, then N3 ("1A370B05.01"). Only hexadecimal digits and
// the point occur, so no received byte can lead a path out of the folder.
std::string DataFileName(const std::uint8_t nameBytes[5]);

// The path of a data file in the working folder. A folder text that already
// ends in the separator (the root) is joined directly; any other gets one.
std::string DataFilePath(const std::string& workingFolder, const std::string& fileName);

char PathSeparator();

} // namespace norvane
