#pragma once

#include "engine/DataStore.h"

#include <string>

namespace norvane {

// The data files of one folder on a POSIX file system. The staging copy of a
// file being received is NAME.partial: created afresh and exclusively, never
// through a link, and held open until the file ends, so that nothing put in
// its place by name can receive the file's bytes. A file is complete only once
// its bytes, its new name and the folder entry are all on the disk.
class PosixDataStore : public DataStore {
public:
    PosixDataStore() = default;
    explicit PosixDataStore(std::string folder);
    ~PosixDataStore() override;
    PosixDataStore(const PosixDataStore&) = delete;
    PosixDataStore& operator=(const PosixDataStore&) = delete;

    // The working folder of the next files; a file still being received is
    // abandoned first.
    void setFolder(const std::string& folder);
    const std::string& folder() const { return m_folder; }

    void beginFile(const std::string& name) override;
    void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) override;
    void completeFile() override;
    void abandonFile() override;
    std::int64_t stagedSize(const std::string& name) const override;

    bool fileExists(const std::string& name) const override;
    std::int64_t fileSize(const std::string& name) const override;
    std::size_t readSlot(const std::string& name, int slot, std::uint8_t* buffer, std::size_t count) override;

private:
    std::string pathOf(const std::string& name) const;
    // True when path names the very file that is held open, not a link to it.
    bool namesStagingFile(const std::string& path) const;

    std::string m_folder;
    std::string m_name; // the file being received
    int m_fd = -1;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    // The errno of a failed sync of the staging copy: the file can no longer complete.
    int m_syncFailed = 0;
};

} // namespace norvane
