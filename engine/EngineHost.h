#pragma once

#include "engine/Disposition.h"
#include "engine/SlotRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace norvane {

// Everything the transfer engine does to the world outside its data files
// (engine/DataStore.h) goes through these two interfaces: the session driver
// implements the line and its timers over the serial port and turns the
// events into what the front ends show, the tests both over plain
// recordings. Names are data file names in UTF-8.
class EngineLine {
public:
    virtual ~EngineLine() = default;

    // Answers to the device; both only queue and return at once.
    virtual void writeByte(std::uint8_t byte) = 0;
    virtual void writeString(const std::string& bytes) = 0;

    // The read session's response time-out (docs/protocol.md §7); the host
    // starts it afresh on every delivery while it is armed.
    virtual void setTimerArmed(bool armed) = 0;
    // The wait for quiet on the line: the settle time, the long quiet, or
    // none. Each call starts the wait afresh, also the one already running;
    // once it runs out the host calls TransferEngine::quietElapsed.
    virtual void setQuietWait(QuietWait wait) = 0;
};

// What happened in a session, in the protocol's terms; sending: in a write
// session. Events that a host does not need may be left as they are.
class EngineEvents {
public:
    virtual ~EngineEvents() = default;

    // A block of 512 bytes came while awaiting the wake-up; accepted: it
    // ended in CR and its session begins.
    virtual void onWakeUpBlock(bool /*sending*/, bool /*accepted*/) {}
    // A read session awaiting a file header holds this many bytes now.
    virtual void onHeaderAwaited(int /*held*/) {}
    // A file header was taken and the file's transfer begins.
    virtual void onFileBegun(const std::string& /*name*/, bool /*sending*/) {}
    // Another message of the file is stored, or another chunk of it is on its
    // way to the device: its length, and the file's slots so far.
    virtual void onFileProgressed(std::int64_t /*length*/, int /*slots*/) {}
    // A frame of a received file was stored, or a chunk went to the device:
    // one step of the transfer's progress, and its record.
    virtual void onSlotPassed(bool /*sending*/, const SlotRecord& /*record*/) {}
    // A received file is stored whole under its name, or its session or a
    // file error ended it first (size: the bytes received, in their slots).
    virtual void onFileReceived(const std::string& /*name*/, std::int64_t /*size*/, bool /*complete*/) {}
    // A file left incomplete is reported: at once after a file error, else
    // when its session returns to idle; partKept: its bytes were kept
    // under the name with PartialSuffix.
    virtual void onFileIncomplete(const std::string& /*name*/, bool /*partKept*/) {}
    // The last chunk of a file has gone out.
    virtual void onFileSent(const std::string& /*name*/, std::int64_t /*size*/) {}
    // The file being sent was found shorter than at its header: the device
    // gets its missing bytes as zero bytes. Once per file.
    virtual void onFileShrank(const std::string& /*name*/) {}
    // The last chunk of a file that shrank has gone out: it counts as incomplete.
    virtual void onFileSentShort(const std::string& /*name*/, std::int64_t /*size*/) {}
    virtual void onFileMissing(const std::string& /*name*/) {}
    // The device ended the session.
    virtual void onSessionEnded(bool /*sending*/) {}
    // The read session's time-out ran out: retry is its count in the file;
    // after the last one it gives up with EOT (onTimedOut).
    virtual void onResponseRetried(int /*retry*/) {}
    virtual void onTimedOut() {}
    // Held bytes were dropped: too many for the accumulation, or stale or
    // noise once the line was quiet.
    virtual void onBytesDropped(std::size_t /*count*/) {}
    // A frame longer than a slot was refused unanswered.
    virtual void onFrameRefused(int /*length*/) {}
};

// Both at once, as a test's recording stands in for the whole world.
class EngineHost : public EngineLine, public EngineEvents {};

} // namespace norvane
