// The one place of the bench harness that asks the system about the process.
#include "bench/pc/ProcessFigures.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace norvane::bench {

namespace {

long long microseconds(const timeval& time)
{
    // Widened before the multiplication, so that a 32-bit time_t cannot overflow: 2 s and 500 us
    // give 2000500.
    return static_cast<long long>(time.tv_sec) * 1000000 + time.tv_usec;
}

// Finds the line by its prefix and takes the first word after it: "VmRSS:   5120 kB" becomes "5120
// kB" once cut and trimmed, then 5120.
long long vmRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int openFds()
{
    // Descriptors of pipes and sockets are links to no existing file, which QDir lists only with
    // the System filter; without it they would be missing from the count.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists())
        return -1;
    // The listing holds the descriptor that reads it.
    return static_cast<int>(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size()) - 1;
}

int threads()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? static_cast<int>(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
}

} // namespace

ProcessFigures currentFigures()
{
    ProcessFigures figures;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        figures.cpuUs = microseconds(usage.ru_utime) + microseconds(usage.ru_stime);
        figures.maxRssKb = usage.ru_maxrss;
    }
    figures.vmRssKb = vmRssKb();
    figures.openFds = openFds();
    figures.threads = threads();
#ifdef __GLIBC__
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that the allocator maps on their own are counted in hblkhd and not in uordblks,
    // so both are added before bytes become kilobytes.
    figures.heapKb = static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024);
#endif
    return figures;
}

void returnFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace norvane::bench
