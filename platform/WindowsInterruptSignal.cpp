// The console's Ctrl-C and close events, carried to the event loop.
#include "platform/InterruptSignal.h"

#include <windows.h>

namespace norvane::cli {

namespace {

InterruptSignal* g_instance = nullptr;

// Runs on a thread of its own, so the signal is queued to the event loop.
BOOL WINAPI OnConsoleEvent(DWORD /*event*/)
{
    if (g_instance)
        QMetaObject::invokeMethod(g_instance, &InterruptSignal::interrupted, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

InterruptSignal::InterruptSignal(QObject* parent)
    : QObject(parent)
{
    g_instance = this;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptSignal::~InterruptSignal()
{
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_instance = nullptr;
}

} // namespace norvane::cli
