#pragma once

#include "engine/Disposition.h"

#include <cstdint>
#include <string>

namespace norvane {

enum class LogId { Status, Record };

// Everything the transfer engine does to the world outside its data files
// (engine/DataStore.h) goes through these two interfaces: the session driver implements the line and
// its timers over the serial port, a front end (the main window) the display,
// and the tests both over plain recordings. Texts are UTF-8.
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

class EngineDisplay {
public:
    virtual ~EngineDisplay() = default;

    // Appends a line; selectLast brings the new last line into view.
    virtual void addLogLine(LogId log, const std::string& line, bool selectLast) = 0;
    virtual void clearLog(LogId log) = 0;

    virtual int progressPosition() const = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void setProgressVisible(bool visible) = 0;
};

// What became of each file of a session, for a record that outlives the logs.
class EngineRecord {
public:
    virtual ~EngineRecord() = default;

    // A file header was taken and the file's transfer begins; sending: the
    // file goes to the device. A front end that shows progress listens here.
    virtual void onFileBegun(const std::string& /*name*/, bool /*sending*/) {}
    // Another message of the file is stored, or another chunk of it is on its
    // way to the device: its length, and the file's slots so far.
    virtual void onFileProgressed(std::int64_t /*length*/, int /*slots*/) {}
    // A received file is stored whole under its name, or its session or a
    // file error ended it first (size: the bytes received, in their slots).
    virtual void onFileReceived(const std::string& name, std::int64_t size, bool complete) = 0;
    // The last chunk of a file has gone out.
    virtual void onFileSent(const std::string& name, std::int64_t size) = 0;
    // The same, for a file that shrank while it was sent: the device got its
    // missing bytes as zero bytes, so the file counts as incomplete.
    virtual void onFileSentShort(const std::string& name, std::int64_t size) { onFileSent(name, size); }
    virtual void onFileMissing(const std::string& name) = 0;
    // The device ended the session.
    virtual void onSessionEnded() = 0;
    // The read session's time-out gave up with EOT.
    virtual void onTimedOut() = 0;
};

// Both at once, as a test's recording stands in for the whole world.
class EngineHost : public EngineLine, public EngineDisplay {};

} // namespace norvane
