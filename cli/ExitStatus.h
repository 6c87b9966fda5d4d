#pragma once

namespace norvane::cli {

// The command line's exit statuses; the README's table and the help text
// list them for users.
enum class ExitStatus {
    Success = 0,      // every session ended by the device, every file complete
    SessionError = 1, // a data file could not be written or read: the session ended there
    UsageError = 2,   // the command line is wrong
    PortError = 3,    // the port cannot be opened, or was lost during a session
    FolderError = 4,  // the working folder cannot be used, or holds old data files
    TimedOut = 5,     // the read session's time-out gave up with EOT
    Idle = 6,         // --idle-timeout passed without a byte on the line
    Interrupted = 7,  // Ctrl-C (or SIGTERM, SIGHUP) during a session
    Differences = 8,  // verify: a data file changed, is missing or is new; restore: a damaged generation
    NotFound = 9,     // verify, restore, history --remove: no manifest, no such generation, or names it does not hold
    NoDisplay = 10,   // the window: no display to show it on
};

inline int toInt(ExitStatus status)
{
    return static_cast<int>(status);
}

} // namespace norvane::cli
