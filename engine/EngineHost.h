#pragma once

#include <cstdint>
#include <string>

namespace norvane {

enum class LogId { Status, Record };

// Everything the transfer engine does to the world outside its data files goes
// through this interface: the main window implements it over the serial port
// and its widgets, the tests over plain recordings. Texts are UTF-8.
class EngineHost {
public:
    virtual ~EngineHost() = default;

    // Answers to the device; both only queue and return at once.
    virtual void WriteByte(std::uint8_t byte) = 0;
    virtual void WriteString(const std::string& bytes) = 0;

    // Appends a line; selectLast brings the new last line into view.
    virtual void AddLogLine(LogId log, const std::string& line, bool selectLast) = 0;
    virtual void ClearLog(LogId log) = 0;

    virtual int ProgressPosition() const = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressVisible(bool visible) = 0;

    // Arming a disarmed timer starts its one-second interval afresh.
    virtual void SetTimerArmed(bool armed) = 0;

    // The working folder text, read afresh for every file header.
    virtual std::string WorkingFolder() const = 0;
};

} // namespace norvane
