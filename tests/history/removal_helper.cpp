// A removal killed at a chosen point, for the tests:
//   removal_helper WAY FOLDER STAMP N
// removes generation STAMP of FOLDER (WAY "prune": as the oldest beyond
// Keep=1; "user": by its name; "unchanged": as the generation of a session
// that changed nothing) and is killed by SIGKILL just before its call number
// N (from 0) that removes a name: unlink, unlinkat or rmdir. "done" when the
// removal ended first.
#include "platform/HistoryError.h"
#include "session/history/History.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

namespace {

long g_callsLeft = -1;

void killedBeforeThisCall()
{
    if (g_callsLeft < 0)
        return;
    if (g_callsLeft-- == 0)
        ::kill(::getpid(), SIGKILL);
}

template<typename Function>
Function* real(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int unlink(const char* path)
{
    killedBeforeThisCall();
    static const auto call = real<int(const char*)>("unlink");
    return call(path);
}

extern "C" int unlinkat(int folder, const char* path, int flags)
{
    killedBeforeThisCall();
    static const auto call = real<int(int, const char*, int)>("unlinkat");
    return call(folder, path, flags);
}

extern "C" int rmdir(const char* path)
{
    killedBeforeThisCall();
    static const auto call = real<int(const char*)>("rmdir");
    return call(path);
}

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    const QString way = arguments[1];
    norvane::history::History history(arguments[2]);
    const QString stamp = arguments[3];
    g_callsLeft = arguments[4].toLong();
    try {
        if (way == QLatin1String("prune"))
            history.prune(1);
        else if (way == QLatin1String("user"))
            history.removeGeneration(stamp);
        else if (way == QLatin1String("unchanged"))
            history.finishSession(norvane::history::GenerationStamp::fromName(stamp), {}, 30);
        else
            return 2;
    } catch (const norvane::history::HistoryError& failure) {
        std::fprintf(stdout, "failed %s\n", qPrintable(failure.text()));
        return 1;
    }
    std::fprintf(stdout, "done\n");
    return 0;
}
