#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::fuzz {

// What a read session must leave of the file it receives, followed from the
// messages it acknowledged: until the file is complete the data file of its
// name stays exactly as it was at the header; once it is complete that name
// holds every acknowledged message at its slot and no staging copy is left;
// a file left incomplete keeps those messages in its staging copy. Where the
// program changed either file, or a file error left a message stored but not
// acknowledged, contents are no longer compared for this file.
class ReceivedFile {
public:
    explicit ReceivedFile(std::filesystem::path folder);

    // A file header was taken; ends the file before it, if any.
    void begin(const std::string& name);
    void end();
    bool active() const { return !m_name.empty(); }

    // The program changed, created or removed the file of this name.
    void touched(const std::string& fileName);
    // A file error: what the staging copy holds is not known any more.
    void lost() { m_known = false; }
    // A message was acknowledged: it lies at the next slot, and a frame
    // (anything but the six-byte message) moves the slot on.
    void stored(std::string_view message);
    int slot() const { return m_slot; }

    void checkUnchanged() const;
    void checkComplete() const;
    void checkAbandoned() const;

private:
    std::filesystem::path dataFile() const;
    std::filesystem::path stagingCopy() const;
    bool compared() const { return m_known && !m_touched; }

    std::filesystem::path m_folder;
    std::string m_name;
    std::optional<std::string> m_before;
    std::string m_content;
    int m_slot = 0;
    bool m_anyStored = false;
    bool m_known = true;
    bool m_touched = false;
};

// A regular file's bytes; none for anything else or nothing.
std::optional<std::string> regularFileBytes(const std::filesystem::path& path);

} // namespace norvane::fuzz
