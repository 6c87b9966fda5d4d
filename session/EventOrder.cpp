#include "session/EventOrder.h"

#include "serial/SerialLine.h"

#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace norvane {

namespace {
constexpr int ResponseTimeoutMs = 1000;
}

EventOrder::EventOrder(SerialLine& port, Actions actions, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_actions(std::move(actions))
    , m_responseTimer(new QTimer(this))
    , m_quietTimer(new QTimer(this))
{
    // The ticks keep a one-second rhythm and the settle wait is short: both
    // must not drift by the coarse timers' 5 %.
    m_responseTimer->setTimerType(Qt::PreciseTimer);
    m_responseTimer->setInterval(ResponseTimeoutMs);
    m_quietTimer->setTimerType(Qt::PreciseTimer);
    m_quietTimer->setSingleShot(true);

    connect(m_responseTimer, &QTimer::timeout, this, &EventOrder::onResponseTimeout);
    connect(m_quietTimer, &QTimer::timeout, this, [this] { emit quietWaitRunning(false); });
    connect(m_quietTimer, &QTimer::timeout, this, &EventOrder::onQuietElapsed);
}

void EventOrder::deliver(const std::function<QByteArray()>& take)
{
    {
        ++m_deliveries;
        const auto done = qScopeGuard([this] { --m_deliveries; });
        m_actions.run([this, &take] {
            const QByteArray bytes = take();
            // The response time-out measures the device's silence: a frame that takes
            // longer than the interval to arrive is not cut while its bytes come in.
            if (!bytes.isEmpty() && m_responseTimer->isActive()) {
                m_responseTimer->start();
                m_tickDue = false;
            }
            m_actions.deliver(bytes);
        });
    }
    if (m_deliveries > 0)
        return;
    // A timer whose wait was started afresh since it ran out has nothing to do.
    if (std::exchange(m_quietDue, false) && !m_quietTimer->isActive())
        onQuietElapsed();
    if (std::exchange(m_tickDue, false))
        onResponseTimeout();
}

bool EventOrder::deliveredFirst()
{
    if (m_actions.receiveHeld())
        return false;
    QByteArray waiting = m_port.readAvailable();
    if (waiting.isEmpty())
        return false;
    deliver([&waiting] { return std::move(waiting); });
    return true;
}

void EventOrder::onResponseTimeout()
{
    if (m_deliveries > 0) {
        m_tickDue = true;
        return;
    }
    // Bytes that came meanwhile start the interval afresh: no tick is due.
    if (!m_responseTimer->isActive() || deliveredFirst())
        return;
    m_actions.run(m_actions.tick);
}

void EventOrder::onQuietElapsed()
{
    if (m_deliveries > 0) {
        m_quietDue = true;
        return;
    }
    // The line was not quiet after all when bytes wait in the port: they
    // decide what the engine waits for next.
    if (deliveredFirst())
        return;
    m_actions.run(m_actions.quiet);
}

void EventOrder::setResponseArmed(bool armed)
{
    if (armed)
        m_responseTimer->start();
    else
        m_responseTimer->stop();
    emit responseTimeoutArmed(armed);
}

void EventOrder::waitForQuiet(int ms)
{
    m_quietTimer->start(ms);
    emit quietWaitRunning(true);
}

void EventOrder::stopQuietWait()
{
    m_quietTimer->stop();
    emit quietWaitRunning(false);
}

} // namespace norvane
