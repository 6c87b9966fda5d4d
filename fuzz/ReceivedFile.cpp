/*
 * Keeps a model in memory of the file being received and compares it with the disk. begin takes a
 * snapshot of the data file and clears the model, stored writes each acknowledged message into it,
 * and the check methods report a violation where disk and model differ. An empty name means that
 * no file is active, which is the state after end. Once touched or lost has been called, content
 * comparisons stop until the next begin.
 */
#include "ReceivedFile.h"

#include "Violation.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace norvane::fuzz {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Slot = 512;
constexpr std::size_t SixBytes = 6;
const char StagingSuffix[] = ".partial";

std::string sizeText(const std::optional<std::string>& bytes)
{
    return bytes ? std::to_string(bytes->size()) + " bytes" : std::string("no regular file");
}

} // namespace

std::optional<std::string> regularFileBytes(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a symbolic link counts as no regular file even
    // when it points to one.
    if (!fs::is_regular_file(fs::symlink_status(path, error)))
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ReceivedFile::ReceivedFile(fs::path folder)
    : m_folder(std::move(folder))
{
}

fs::path ReceivedFile::dataFile() const
{
    return m_folder / m_name;
}

fs::path ReceivedFile::stagingCopy() const
{
    return m_folder / (m_name + StagingSuffix);
}

void ReceivedFile::begin(const std::string& name)
{
    m_name = name;
    // The snapshot needs the new name in m_name, as dataFile builds its path from it.
    m_before = regularFileBytes(dataFile());
    m_content.clear();
    m_slot = 0;
    m_anyStored = false;
    m_known = true;
    m_touched = false;
}

void ReceivedFile::end()
{
    m_name.clear();
}

void ReceivedFile::touched(const std::string& fileName)
{
    if (active() && (fileName == m_name || fileName == m_name + StagingSuffix))
        m_touched = true;
}

// As the store writes a slot: over what is there, growing the file as needed.
void ReceivedFile::stored(std::string_view message)
{
    const std::size_t at = static_cast<std::size_t>(m_slot) * Slot;
    if (m_content.size() < at + message.size())
        m_content.resize(at + message.size(), '\0');
    m_content.replace(at, message.size(), message);
    m_anyStored = true;
    // A six-byte message leaves the slot where it is, so the next message overwrites it. After one
    // 512-byte frame, six bytes go to offset 512 and make the content 518 long; the following
    // frame starts at 512 again.
    if (message.size() != SixBytes)
        ++m_slot;
}

void ReceivedFile::checkUnchanged() const
{
    if (!active() || m_touched)
        return;
    const std::optional<std::string> now = regularFileBytes(dataFile());
    // Comparing the optionals also covers existence: a file that appeared or vanished differs from
    // the snapshot.
    if (now != m_before)
        violation("data file " + m_name + " changed before its file was complete: " + sizeText(m_before) + " at the header, "
                  + sizeText(now) + " now");
}

void ReceivedFile::checkComplete() const
{
    // Call this before end: with the name cleared, the path is the folder itself and would be
    // reported as a missing data file.
    const std::optional<std::string> now = regularFileBytes(dataFile());
    if (!now)
        violation("file " + m_name + " acknowledged as complete, but no data file of its name");
    std::error_code error;
    if (fs::exists(fs::symlink_status(stagingCopy(), error)))
        violation("staging copy of " + m_name + " left beside the complete data file");
    if (compared() && *now != m_content)
        violation("data file " + m_name + " holds " + sizeText(now) + " other than the " + std::to_string(m_content.size())
                  + " acknowledged");
}

void ReceivedFile::checkAbandoned() const
{
    checkUnchanged();
    // Without a stored message there need not be a staging copy, so its absence proves nothing.
    if (!active() || !compared() || !m_anyStored)
        return;
    const std::optional<std::string> staged = regularFileBytes(stagingCopy());
    if (staged != m_content)
        violation("staging copy of incomplete file " + m_name + " holds " + sizeText(staged) + " other than the "
                  + std::to_string(m_content.size()) + " bytes acknowledged");
}

} // namespace norvane::fuzz
