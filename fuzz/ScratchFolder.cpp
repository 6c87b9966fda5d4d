#include "ScratchFolder.h"

#include "Violation.h"

#include <algorithm>
#include <random>
#include <system_error>

namespace norvane::fuzz {

namespace fs = std::filesystem;

namespace {

const char WorkName[] = "work";
constexpr std::size_t RootWatch = 0;

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

bool IsDataFileName(const std::string& name)
{
    if (name.size() != 11 || name[8] != '.')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != 8 && !IsUpperHex(name[i]))
            return false;
    }
    return true;
}

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path candidate = base / ("norvane-fuzz-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            root_ = candidate;
            break;
        }
    }
    work_ = root_ / WorkName;
    fs::create_directory(work_);
    watched_ = watch_.Add(root_.string()) && watch_.Add(work_.string());
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void ScratchFolder::Clear()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(work_))
        fs::remove_all(entry.path());
    ownFolders_.clear();
}

void ScratchFolder::MakeFolder(const std::string& name)
{
    std::error_code error;
    if (fs::exists(work_ / name, error))
        return;
    ownFolders_.insert(name);
    fs::create_directory(work_ / name);
}

bool ScratchFolder::IsOwnFolder(const std::string& name) const
{
    return ownFolders_.count(name) != 0;
}

std::vector<std::string> ScratchFolder::CheckedDataFiles() const
{
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        if (entry.path().filename() != WorkName)
            Violation("file created outside the working folder: " + entry.path().string());
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
        const std::string name = entry.path().filename().string();
        if (!IsDataFileName(name))
            Violation("file with a name that is no data file name: \"" + name + "\"");
        if (entry.is_regular_file())
            names.push_back(name);
        else if (!entry.is_directory() || !IsOwnFolder(name))
            Violation("data file that is no regular file: " + name);
    }
    std::sort(names.begin(), names.end());
    CheckOwnFolders();
    return names;
}

void ScratchFolder::CheckCreated()
{
    created_.clear();
    if (!watched_ || !watch_.Take(created_)) {
        CheckedDataFiles();
        return;
    }
    for (const FolderWatch::Created& entry : created_) {
        if (entry.folder == RootWatch)
            Violation("file created outside the working folder: " + (root_ / entry.name).string());
        if (!IsDataFileName(entry.name))
            Violation("file with a name that is no data file name: \"" + entry.name + "\"");
        if (entry.isDirectory && !IsOwnFolder(entry.name))
            Violation("folder created in the working folder: " + entry.name);
    }
    CheckOwnFolders();
}

void ScratchFolder::CheckOwnFolders() const
{
    for (const std::string& name : ownFolders_) {
        std::error_code error;
        if (!fs::is_directory(work_ / name, error))
            Violation("folder in the working folder removed or replaced: " + name);
    }
}

} // namespace norvane::fuzz
