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

void ScratchFolder::Clear() const
{
    for (const fs::directory_entry& entry : fs::directory_iterator(work_))
        fs::remove_all(entry.path());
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
        if (!entry.is_regular_file())
            Violation("data file that is no regular file: " + name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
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
        if (entry.isDirectory)
            Violation("folder created in the working folder: " + entry.name);
    }
}

} // namespace norvane::fuzz
