/*
 * Turns two SessionDriver signals into flags that can be read at any moment; a signal emitted
 * before construction is missed, so its flag stays false.
 */
#include "tests/support/SessionWaits.h"

#include "session/SessionDriver.h"

namespace norvane::test {

SessionWaits::SessionWaits(const SessionDriver& session, QObject* parent)
    : QObject(parent)
{
    connect(&session, &SessionDriver::responseTimeoutArmed, this, [this](bool armed) { m_responseTimeoutArmed = armed; });
    connect(&session, &SessionDriver::quietWaitRunning, this, [this](bool running) { m_quietWaitRunning = running; });
}

} // namespace norvane::test
