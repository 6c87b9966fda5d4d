// norvane-bench-baseline: the lower bound for the PC's side of a session. It
// opens the device link raw and answers in a bare poll() loop.
#include "bench/baseline/BaselineResponder.h"
#include "bench/baseline/RawLine.h"
#include "session/SessionLog.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace norvane::bench;
using norvane::QuietWait;

namespace {

// Longest silence accepted while nothing held waits for quiet; past it the program gives up with
// status 4.
constexpr int SilenceLimitMs = 60000;
// The program's shortest default settle time and its default frame-head wait.
constexpr int DefaultSettleMs = 50;
constexpr int DefaultHeadWaitMs = 500;

int usage()
{
    std::cerr << "Usage: norvane-bench-baseline --link PATH --session read|write [--folder DIR] [--settle-ms MS]\n"
                 "                              [--head-wait-ms MS] [--files bare|program] [--log FILE]\n"
                 "Waits for PATH to appear, answers one session of the device on it (a write\n"
                 "session serves the data files of DIR), then waits for the device to go away.\n"
                 "--files program does the program's file work: a read session stores every\n"
                 "message in DIR, a write session reads every chunk from its file; bare (the\n"
                 "default) stores nothing and reads each file whole at its header. With it,\n"
                 "each file received is hashed as it is stored and each file received or sent\n"
                 "adds a line to the session log FILE (with --log), as the program does.\n"
                 "A count that may be the first piece of a longer message is taken after MS\n"
                 "(1 to 500, default 50) of quiet, a frame's head and a stale piece after the\n"
                 "larger of that and --head-wait-ms (0 to 2000, default 500). Prints one line\n"
                 "of counts and its CPU time (user and system, since it started) on stdout.\n";
    return 2;
}

// User and system time this process has used.
long long cpuMicroseconds()
{
    rusage usage {};
    // A failure shows as cpu_us=-1 in the counts line; otherwise 1 s and 250000 us of user time
    // add 1250000.
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    const auto us = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    return us(usage.ru_utime) + us(usage.ru_stime);
}

bool exists(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link whose target is missing counts as absent.
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

int main(int argc, char* argv[])
{
    std::string link;
    std::string session;
    std::string folder = ".";
    int settleMs = DefaultSettleMs;
    int headWaitMs = DefaultHeadWaitMs;
    std::string files = "bare";
    std::string logPath;
    // Options are read in pairs, a repeated one replacing the earlier. A name without a value, as
    // in --link PATH --session (argc 4), ends the loop unread and is refused below by the even
    // argc.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--link") == 0)
            link = argv[i + 1];
        else if (std::strcmp(argv[i], "--session") == 0)
            session = argv[i + 1];
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
        else if (std::strcmp(argv[i], "--settle-ms") == 0)
            settleMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--head-wait-ms") == 0)
            headWaitMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--files") == 0)
            files = argv[i + 1];
        else if (std::strcmp(argv[i], "--log") == 0)
            logPath = argv[i + 1];
        else
            return usage();
    }
    // These tests run before anything is waited for or opened; atoi gives 0 for text that is no
    // number, which the settle range refuses.
    if (argc % 2 == 0 || link.empty() || (session != "read" && session != "write") || settleMs < 1
        || settleMs > 500 || headWaitMs < 0 || headWaitMs > 2000 || (files != "bare" && files != "program"))
        return usage();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The link is looked for before the clock is checked, so one that has appeared is taken even
    // past the deadline; steady_clock keeps the 30 s free of changes to the system time.
    while (!exists(link)) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::cerr << "norvane-bench-baseline: " << link << " did not appear\n";
            return 3;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    RawLine line;
    std::string error;
    if (!line.open(link, &error)) {
        std::cerr << "norvane-bench-baseline: " << error << '\n';
        return 3;
    }
    const auto work = files == "program" ? BaselineResponder::FileWork::AsTheProgram : BaselineResponder::FileWork::Bare;
    // The session log's buffer has its timer as the program's has; this loop
    // runs no events, so the log's lines go at its own checks and at the end.
    int qtArgc = 1;
    // Qt keeps a reference to qtArgc, which must outlive the application; a count of 1 keeps this
    // program's options from Qt.
    QCoreApplication application(qtArgc, argv);
    // Declared after the application and before the responder: the responder holds a bare pointer
    // to the log, and locals are destroyed in reverse order.
    std::unique_ptr<norvane::SessionLog> log;
    if (!logPath.empty())
        log = std::make_unique<norvane::SessionLog>(QString::fromStdString(logPath));
    BaselineResponder responder(
        session == "write", folder, work,
        [&line](const char* data, std::size_t size) { return line.sendAll(data, size); }, log.get());
    bool hungUp = false;
    while (!responder.finished() && !hungUp) {
        const QuietWait wait = responder.waitsForQuiet();
        const bool waits = wait != QuietWait::None;
        // A long wait is never shorter than the settle time: 50 and 500 wait 500 ms, 200 and 0
        // wait 200 ms.
        const int quietMs = wait == QuietWait::Long ? std::max(settleMs, headWaitMs) : settleMs;
        const std::string bytes = line.receive(waits ? quietMs : SilenceLimitMs, &hungUp);
        // No bytes and no hang-up means the timeout ran out: either the quiet that was waited for,
        // or 60 s of silence.
        if (bytes.empty() && !hungUp) {
            if (waits) {
                responder.lineQuiet();
                continue;
            }
            std::cerr << "norvane-bench-baseline: the device was silent for " << SilenceLimitMs << " ms\n";
            return 4;
        }
        // Bytes that came with a hang-up are still fed before the loop ends; feed ignores an empty
        // string.
        responder.feed(bytes);
    }
    // Flushed before the counts are printed, so cpu_us includes the cost of this flush.
    if (log)
        log->flush();
    std::cout << "baseline: settle_ms=" << settleMs << " settled=" << responder.settledCounts()
              << " noise_drops=" << responder.noiseDrops() << " cpu_us=" << cpuMicroseconds() << std::endl;
    // A hang-up before the session finished is a failure even with no problem noted; the counts
    // are printed either way.
    if (!responder.problem().empty() || !responder.finished()) {
        std::cerr << "norvane-bench-baseline: "
                  << (responder.problem().empty() ? "the device went away during the session" : responder.problem())
                  << '\n';
        return 4;
    }
    // Stay on the line until the device has taken the last answer and gone.
    while (!hungUp) {
        // What still arrives is discarded; 10 s without a byte or a hang-up also ends the wait,
        // with status 0.
        if (line.receive(10000, &hungUp).empty() && !hungUp)
            break;
    }
    return 0;
}
