#pragma once

#include "engine/DataStore.h"

#include <string>

namespace norvane {

// The data files of one folder on the disk (PosixDataStore.cpp, WindowsDataStore.cpp). The staging copy of a
// file being received is NAME.partial: created afresh and exclusively, never
// through a link, and held open until the file ends, so that nothing put in
// its place by name can receive the file's bytes; one abandoned before it took
// a byte is removed again. A file is complete only once
// its bytes, its new name and the folder entry are all on the disk. A file
// being sent is held open from its header to its last chunk.
class FolderDataStore : public DataStore {
public:
    FolderDataStore() = default;
    explicit FolderDataStore(std::string folder);
    ~FolderDataStore() override;
    FolderDataStore(const FolderDataStore&) = delete;
    FolderDataStore& operator=(const FolderDataStore&) = delete;

    // The working folder of the next files; a file still being received is
    // abandoned first, one being sent let go.
    void setFolder(const std::string& folder);
    const std::string& folder() const { return m_folder; }

    void beginFile(const std::string& name) override;
    void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) override;
    void completeFile() override;
    void abandonFile() override;
    std::int64_t stagedSize(const std::string& name) const override;

    std::int64_t openForSending(const std::string& name) override;
    std::size_t readSlot(int slot, std::uint8_t* buffer, std::size_t count) override;
    void closeSending() override;

private:
    std::string pathOf(const std::string& name) const;
    // True when path names the very file that is held open, not a link to it.
    bool namesStagingFile(const std::string& path) const;

    std::string m_folder;
    std::string m_name; // the file being received
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    std::string m_sendingName; // the file being sent, held open
    int m_sendingFd = -1;
    // The errno of a failed sync of the staging copy: the file can no longer complete.
    int m_syncFailed = 0;
};

} // namespace norvane
