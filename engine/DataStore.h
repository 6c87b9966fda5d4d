#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace norvane {

// A data file that cannot be created, opened, written, synced, renamed or read.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data files of one working folder, as the engine sees them: by their
// bare names (docs/protocol.md §10), one message per 512-byte slot. The
// engine does no file I/O of its own; every call may throw DataFileError.
class DataStore {
public:
    virtual ~DataStore() = default;

    // Receiving. A file's messages go to a staging copy beside its data file;
    // the data file of that name stays exactly as it was until completeFile.
    // beginFile replaces any staging copy of that name by an empty one; the
    // file stays the current one until completeFile or abandonFile.
    virtual void beginFile(const std::string& name) = 0;
    // Writes the message at slot * 512 of the current file.
    virtual void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) = 0;
    // The current file's bytes are on the disk and in the place of its data
    // file, in one step, and that step is on the disk too: only then may the
    // device hear that the file is stored.
    virtual void completeFile() = 0;
    // The session ends without the current file: its staging copy stays as
    // it is, for the operator to look at, unless it holds no byte. No-op
    // when there is none.
    virtual void abandonFile() = 0;
    // The size of a file's staging copy, or 0 when there is none.
    virtual std::int64_t stagedSize(const std::string& name) const = 0;

    // Sending. A file is opened by its name when its header comes and held
    // until closeSending or the next openForSending, so that every slot comes
    // from that one file: a new version renamed over the name meanwhile is
    // not mixed into it. Only a regular file counts as present, never a link,
    // a device or a pipe. Returns the file's size, or -1 when there is none.
    virtual std::int64_t openForSending(const std::string& name) = 0;
    // Reads up to count bytes from slot * 512 of the held file; returns how
    // many there were (fewer once the file has shrunk).
    virtual std::size_t readSlot(int slot, std::uint8_t* buffer, std::size_t count) = 0;
    // Lets the held file go; no-op when none is held.
    virtual void closeSending() = 0;
};

// The staging copy's suffix. It ends in nothing a data file name can hold,
// so nothing takes it for a data file.
inline constexpr char PartialSuffix[] = ".partial";

} // namespace norvane
