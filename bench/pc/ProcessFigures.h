#pragma once

namespace norvane::bench {

// What this process holds and has used so far, from getrusage and /proc.
struct ProcessFigures {
    long long cpuUs = 0;      // user and system time of all threads
    long long maxRssKb = 0;   // peak resident memory
    long long vmRssKb = -1;   // resident memory now; -1 where /proc has no figure
    int openFds = -1;         // open file descriptors; -1 where /proc cannot tell
};

ProcessFigures CurrentFigures();

} // namespace norvane::bench
