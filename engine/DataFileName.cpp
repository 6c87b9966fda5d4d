/*
 * Builds a data file's name from its header bytes and joins it to the working folder with the
 * platform's separator.
 */
#include "engine/DataFileName.h"

namespace norvane {

namespace {

void appendHex(std::string& out, std::uint8_t byte)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

} // namespace

std::string dataFileName(const std::uint8_t nameBytes[5])
{
    std::string name;
    name.reserve(11);
    // The third byte becomes the extension, so the order is 0, 1, 3, 4, then 2: 12 34 56 78 9A in
    // hex gives 1234789A.56.
    appendHex(name, nameBytes[0]);
    appendHex(name, nameBytes[1]);
    appendHex(name, nameBytes[3]);
    appendHex(name, nameBytes[4]);
    name += '.';
    appendHex(name, nameBytes[2]);
    return name;
}

char pathSeparator()
{
#ifdef _WIN32
    return '\\';
#else
    return '/';
#endif
}

std::string dataFilePath(const std::string& workingFolder, const std::string& fileName)
{
#ifdef _WIN32
    // A drive root such as "c:\" is three characters long and has its separator.
    const bool joinDirectly = workingFolder.size() == 3;
#else
    const bool joinDirectly = !workingFolder.empty() && workingFolder.back() == pathSeparator();
#endif
    // A folder that already ends in its separator gets no second one: "/" gives "/name".
    if (joinDirectly)
        return workingFolder + fileName;
    return workingFolder + pathSeparator() + fileName;
}

} // namespace norvane
