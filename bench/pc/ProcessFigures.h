#pragma once

namespace norvane::bench {

// What this process holds and has used so far, from getrusage and /proc.
struct ProcessFigures {
    long long cpuUs = 0;      // user and system time of all threads
    long long maxRssKb = 0;   // peak resident memory
    long long vmRssKb = -1;   // resident memory now; -1 where /proc has no figure
    int openFds = -1;         // open file descriptors; -1 where /proc cannot tell
    int threads = -1;         // threads of the process; -1 likewise
    long long heapKb = -1;    // memory the allocator has handed out and not got back; -1 where unknown
};

ProcessFigures currentFigures();

// Hands memory the allocator holds free back to the system, where it can, so
// that resident memory shows what is in use rather than the high-water mark.
void returnFreeMemory();

} // namespace norvane::bench
