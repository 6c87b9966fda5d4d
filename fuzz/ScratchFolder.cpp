/*
 * Sets up a private root folder with a working folder inside, and reports a violation for each
 * entry that has no business there. Checks come in two forms: checkAll lists the folders, while
 * checkChanges goes through the events of the watch and falls back to checkAll when there is no
 * watch or events were lost. Both collect the names of files seen in m_known and accept only
 * directories that makeFolder recorded in m_ownFolders. clear empties the working folder and
 * resets this state between inputs.
 */
#include "ScratchFolder.h"

#include "Violation.h"

#include <algorithm>
#include <random>
#include <system_error>

namespace norvane::fuzz {

namespace fs = std::filesystem;

namespace {

const char WorkName[] = "work";
// Watches in the order they are added: the root, the working folder, then
// one for each folder of makeFolder.
constexpr std::size_t RootWatch = 0;
// These numbers are compared with the folder index of events, so they must follow the order of the
// add calls in the constructor.
constexpr std::size_t WorkWatch = 1;

bool isUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

bool isDataFileName(const std::string& name)
{
    if (name.size() != 11 || name[8] != '.')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != 8 && !isUpperHex(name[i]))
            return false;
    }
    return true;
}

bool isPartialFileName(const std::string& name)
{
    static const std::string suffix = ".partial";
    // The size test comes first because the subtraction after it would wrap around for a name
    // shorter than the suffix.
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0
           && isDataFileName(name.substr(0, name.size() - suffix.size()));
}

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path candidate = base / ("norvane-fuzz-" + std::to_string(random()));
        // create_directory returns false when the folder exists already, and then another number
        // is drawn; other failures throw.
        if (fs::create_directory(candidate)) {
            m_root = candidate;
            break;
        }
    }
    m_work = m_root / WorkName;
    fs::create_directory(m_work);
    // The watches start after the working folder is made, so its own creation doesn't show up as
    // an event beside it.
    m_watched = m_watch.add(m_root.string()) && m_watch.add(m_work.string());
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void ScratchFolder::clear()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(m_work))
        fs::remove_all(entry.path());
    m_ownFolders.clear();
    m_known.clear();
    if (m_watched) {
        // Keeps the root and working folder watches, and drops those of the folders just deleted.
        m_watch.keepFirst(WorkWatch + 1);
        m_events.clear();
        // Reads away the events that the removal above caused; otherwise the next checkChanges
        // would take them for the program's doing.
        m_watch.take(m_events);
    }
}

void ScratchFolder::makeFolder(const std::string& name)
{
    std::error_code error;
    const fs::path path = m_work / name;
    if (fs::exists(path, error) || !fs::create_directory(path, error))
        return;
    // The creation is also queued as an event of the working folder, and checkChanges accepts it
    // only because the name is recorded here.
    m_ownFolders.insert(name);
    // One failed watch turns m_watched off for the rest of this object's life, since nothing sets
    // it back; every later check then lists the folders.
    if (m_watched)
        m_watched = m_watch.add(path.string());
}

bool ScratchFolder::isOwnFolder(const std::string& name) const
{
    return m_ownFolders.count(name) != 0;
}

void ScratchFolder::know(const std::string& name)
{
    // The insertion point keeps m_known sorted, and a name reported twice is stored once.
    const auto at = std::lower_bound(m_known.begin(), m_known.end(), name);
    if (at == m_known.end() || *at != name)
        m_known.insert(at, name);
}

void ScratchFolder::checkAll()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
        if (entry.path().filename() != WorkName)
            violation("file created outside the working folder: " + entry.path().string());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_work)) {
        const std::string name = entry.path().filename().string();
        if (!isDataFileName(name) && !isPartialFileName(name))
            violation("file with a name that is no data file name: \"" + name + "\"");
        if (entry.is_regular_file())
            know(name);
        else if (!entry.is_directory() || !isOwnFolder(name))
            violation("data file that is no regular file: " + name);
    }
    checkOwnFolders();
}

void ScratchFolder::checkChanges()
{
    m_events.clear();
    // Events appended before a loss was noticed are left unused, as the full listing covers the
    // present state.
    if (!m_watched || !m_watch.take(m_events)) {
        checkAll();
        return;
    }
    for (const FolderWatch::Event& event : m_events) {
        if (event.folder == RootWatch) {
            violation(std::string(event.removed ? "removed" : "created") + " beside the working folder: "
                      + (m_root / event.name).string());
        } else if (event.folder == WorkWatch) {
            if (event.removed) {
                if (event.isDirectory && isOwnFolder(event.name))
                    violation("folder in the working folder removed: " + event.name);
                // Data files and partial copies may go at any time; their names stay in m_known.
                continue;
            }
            if (!isDataFileName(event.name) && !isPartialFileName(event.name))
                violation("file with a name that is no data file name: \"" + event.name + "\"");
            if (!event.isDirectory)
                know(event.name);
            else if (!isOwnFolder(event.name))
                violation("folder created in the working folder: " + event.name);
        } else if (!event.removed) {
            // Only creations matter here: these folders start empty, so an entry being removed
            // must have been created before.
            violation("file created in a folder of the working folder: " + event.name);
        }
    }
}

void ScratchFolder::checkOwnFolders() const
{
    for (const std::string& name : m_ownFolders) {
        std::error_code error;
        if (!fs::is_directory(m_work / name, error))
            violation("folder in the working folder removed or replaced: " + name);
        if (!fs::is_empty(m_work / name, error))
            violation("file created in a folder of the working folder: " + name);
    }
}

} // namespace norvane::fuzz
