#pragma once

#include "FolderWatch.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace norvane::fuzz {

// A folder of this process's own under the system's temporary folder, with
// the working folder inside it; removed when the process ends normally. It
// checks that only data files and the partial copies of files being received
// appear in the working folder and nothing beside it.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& work() const { return m_work; }

    // Removes everything in the working folder, so inputs do not see each
    // other's data files.
    void clear();

    // A folder in the working folder, named like a data file, that stands in
    // the way of one; nothing else may create or remove a folder there, nor
    // put anything into this one.
    void makeFolder(const std::string& name);
    bool isOwnFolder(const std::string& name) const;

    // Lists the folders and checks them whole: anything but data files, their
    // partial copies and the folders of makeFolder in the working folder,
    // anything beside it, or one of those folders gone or not empty, is a
    // violation.
    void checkAll();

    // The same check for what happened since the last one, from the watch;
    // it lists the folders only where they cannot be watched.
    void checkChanges();

    // The data files and partial copies created since Clear, sorted; some
    // may be gone since.
    const std::vector<std::string>& knownDataFiles() const { return m_known; }

private:
    void checkOwnFolders() const;
    void know(const std::string& name);

    std::filesystem::path m_root;
    std::filesystem::path m_work;
    FolderWatch m_watch;
    bool m_watched = false;
    std::vector<FolderWatch::Event> m_events;
    std::set<std::string> m_ownFolders;
    std::vector<std::string> m_known;
};

// Eight upper-case hexadecimal digits, a point and two more.
bool isDataFileName(const std::string& name);
// A data file name and ".partial": a file being received lies there until it
// is complete.
bool isPartialFileName(const std::string& name);

} // namespace norvane::fuzz
