#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvane::fuzz {

// Tells what was created in or removed from a set of folders since it was
// last asked, so that each step need not list them (Linux inotify; the one
// system-specific place of the fuzz target).
class FolderWatch {
public:
    struct Event {
        std::size_t folder; // index in the order of Add
        std::string name;
        bool isDirectory;
        bool removed; // else created
    };

    FolderWatch();
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // False when the folder cannot be watched; the caller lists it then.
    bool add(const std::string& folder);
    // Stops watching all but the first count folders.
    void keepFirst(std::size_t count);

    // Appends what happened since the last call. False when events were lost,
    // so the caller must list the folders to know.
    bool take(std::vector<Event>& events);

private:
    int m_fd = -1;
    std::vector<int> m_watches;
};

} // namespace norvane::fuzz
