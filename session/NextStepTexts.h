#pragma once

#include <QString>

namespace norvane {

// How a session ended, for the status line that tells the operator what to
// do next ("Co dalej: ..."), the last line of each end.
enum class SessionEndKind {
    // The device ended its session; the port stays open for its next one.
    DeviceEnded,
    LineLost,
    // The read session's response time-out gave up with EOT.
    TimedOut,
    // A data file of a read session could not be stored.
    DataFileFailed,
};

// The window's line: the buttons to press.
QString windowNextStep(SessionEndKind end, bool writeSession);
// The command line's: what to run again, or with --watch what comes by itself.
QString commandNextStep(SessionEndKind end, bool writeSession, bool watch);

// The window's answers that end a session or its start: Reset agreed to
// while a file was under way, and the old data files not to be overwritten.
QString transferCutNextStep(bool writeSession);
QString oldDataKeptNextStep();

} // namespace norvane
