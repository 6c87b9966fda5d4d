// SIGINT, SIGTERM and SIGHUP, carried to the event loop through a socket pair.
#include "platform/InterruptSignal.h"

#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvane::cli {

namespace {

constexpr std::array<int, 3> Signals{SIGINT, SIGTERM, SIGHUP};
int g_writeEnd = -1;
std::array<struct sigaction, Signals.size()> g_previous{};

// Only a write to a socket is safe here; the event loop does the rest.
void onSignal(int /*signal*/)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
}

} // namespace

InterruptSignal::InterruptSignal(QObject* parent)
    : QObject(parent)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return;
    for (int end : ends)
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    g_writeEnd = ends[0];
    m_readEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(m_readEnd, bytes, sizeof bytes) > 0) {
        }
        emit interrupted();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &action, &g_previous[i]);
}

InterruptSignal::~InterruptSignal()
{
    if (m_readEnd < 0)
        return;
    for (std::size_t i = 0; i < Signals.size(); ++i)
        ::sigaction(Signals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(m_readEnd);
    ::close(g_writeEnd);
    g_writeEnd = -1;
}

} // namespace norvane::cli
