#pragma once

#include "FolderWatch.h"

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace norvane::fuzz {

// A folder of this process's own under the system's temporary folder, with
// the working folder inside it; removed when the process ends normally.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Work() const { return work_; }

    // Removes everything in the working folder, so inputs do not see each
    // other's data files.
    void Clear();

    // A folder in the working folder, named like a data file, that stands in
    // the way of one; nothing else may create or remove a folder there.
    void MakeFolder(const std::string& name);
    bool IsOwnFolder(const std::string& name) const;

    // The data files in the working folder, sorted. Anything else there but
    // the folders of MakeFolder, anything beside the working folder, or one of
    // those folders gone, is a violation.
    std::vector<std::string> CheckedDataFiles() const;

    // The same check for what was created since the last one; it lists the
    // folders only where they cannot be watched.
    void CheckCreated();

private:
    void CheckOwnFolders() const;

    std::filesystem::path root_;
    std::filesystem::path work_;
    FolderWatch watch_;
    bool watched_ = false;
    std::vector<FolderWatch::Created> created_;
    std::set<std::string> ownFolders_;
};

// Eight upper-case hexadecimal digits, a point and two more.
bool IsDataFileName(const std::string& name);

} // namespace norvane::fuzz
