#pragma once

namespace norvane::device {

// The exit statuses of norvane-device, as its help text lists them.
enum ExitStatus : int {
    Success = 0,
    BadOptions = 2,       // bad command line, --dir files that are no stored data files, or
                          // a --pty link path taken by something other than a symbolic link
    PortUnavailable = 3,  // the serial device cannot be opened, or the pseudo-terminal made
    ProtocolFailure = 4,  // the PC answered wrongly or not in time, the line was lost, with
                          // --silent-after its time-out did not run as expected, or with
                          // --pty the PC did not open the link within --wait-open
    FilesMissing = 5,     // load: the PC had at least one of the names not present
    OutputUnwritable = 6, // a file in the --out folder cannot be written
};

} // namespace norvane::device
