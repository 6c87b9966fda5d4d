// The console's Ctrl-C and Ctrl-Break, and its closing (or the user's logging
// off), carried to the event loop.
#include "platform/InterruptSignal.h"

#include <qt_windows.h>

#include <atomic>

namespace norvane::cli {

namespace {

std::atomic<InterruptSignal*> g_instance{nullptr};
// Set once the session has ended: a closing console waits for it. One for
// the process, as the handler is.
HANDLE g_ended = nullptr;
// Windows ends the process some five seconds after a close event, or as soon
// as the handler returns.
constexpr DWORD CloseGraceMs = 4500;

// Runs on a thread of its own, so the signal is queued to the event loop.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    InterruptSignal* instance = g_instance.load();
    if (!instance)
        return FALSE;
    QMetaObject::invokeMethod(instance, &InterruptSignal::interrupted, Qt::QueuedConnection);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(g_ended, CloseGraceMs);
    return TRUE;
}

} // namespace

InterruptSignal::InterruptSignal(QObject* parent)
    : QObject(parent)
{
    if (!g_ended)
        g_ended = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::ResetEvent(g_ended);
    g_instance = this;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

InterruptSignal::~InterruptSignal()
{
    g_instance = nullptr;
    ::SetEvent(g_ended);
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

} // namespace norvane::cli
