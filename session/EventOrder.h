#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QTimer;

namespace norvane {

class SerialLine;

// The order of a session's events: the port's deliveries first, the two
// timers after (the read session's response time-out, a tick a second, and
// the wait for quiet). A timer never acts on old news: the bytes that already
// wait in the port are delivered first, and a timer that runs out while a
// delivery is still being handled (its error box open) acts after it.
class EventOrder : public QObject {
    Q_OBJECT
public:
    struct Actions {
        // Runs one event; an error that escapes it is the front end's.
        std::function<void(const std::function<void()>&)> run;
        std::function<void(const QByteArray&)> deliver;
        std::function<void()> tick;
        std::function<void()> quiet;
        // The receive is held: the waiting bytes are not the engine's yet.
        std::function<bool()> receiveHeld;
    };

    EventOrder(SerialLine& port, Actions actions, QObject* parent = nullptr);

    // The bytes take() returns, delivered as an event of their own.
    void deliver(const std::function<QByteArray()>& take);

    void setResponseArmed(bool armed);
    // Starts the wait for quiet afresh.
    void waitForQuiet(int ms);
    void stopQuietWait();

signals:
    void responseTimeoutArmed(bool armed);
    // Also false when the wait has run out.
    void quietWaitRunning(bool running);

private:
    void onResponseTimeout();
    void onQuietElapsed();
    // Bytes that came while a timer ran out: they are delivered, and the
    // timer's action no longer applies. True when there were any.
    bool deliveredFirst();

    SerialLine& m_port;
    Actions m_actions;
    QTimer* m_responseTimer;
    QTimer* m_quietTimer;
    int m_deliveries = 0; // deliveries being handled, 0 or 1
    bool m_tickDue = false;
    bool m_quietDue = false;
};

} // namespace norvane
