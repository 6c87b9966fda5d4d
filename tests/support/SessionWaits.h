#pragma once

#include <QObject>

namespace norvane {
class SessionDriver;
}

namespace norvane::test {

// What the session waits for, as its driver tells it: whether the read
// session's response time-out is armed and whether a wait for quiet runs.
// Made with the window, so that it hears every change.
class SessionWaits : public QObject {
    Q_OBJECT
public:
    explicit SessionWaits(const SessionDriver& session, QObject* parent = nullptr);

    bool responseTimeoutArmed() const { return m_responseTimeoutArmed; }
    bool quietWaitRunning() const { return m_quietWaitRunning; }

private:
    bool m_responseTimeoutArmed = false;
    bool m_quietWaitRunning = false;
};

} // namespace norvane::test
