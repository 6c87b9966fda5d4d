#pragma once

#include "app/SessionLog.h"
#include "engine/EngineHost.h"
#include "engine/TransferEngine.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace norvane {

class SerialLine;

// Runs the transfer engine on the serial line: it hands the engine every
// delivery of the port, owns the engine's two timers (the read session's
// response time-out and the settle wait) and writes its answers to the port.
// A front end supplies the display and starts and resets sessions through it;
// the port itself is opened and closed by the front end. Every session's
// events go to the session log.
class SessionDriver : public QObject, private EngineLine, private EngineRecord {
    Q_OBJECT
public:
    // Runs one event (a delivery, a tick); an error that escapes it is the
    // front end's to show.
    using Guard = std::function<void(const std::function<void()>&)>;
    // The SettleMs setting as written, asked at every session start.
    using SettleSetting = std::function<QString()>;

    SessionDriver(SerialLine& port, EngineDisplay& display, Guard guard, QObject* parent = nullptr);
    SessionDriver(SerialLine& port, EngineDisplay& display, Guard guard, SessionLog log, QObject* parent = nullptr);

    TransferEngine& engine() { return m_engine; }
    const TransferEngine& engine() const { return m_engine; }
    QTimer* responseTimer() const { return m_responseTimer; }
    QTimer* settleTimer() const { return m_settleTimer; }

    void setSettleSetting(SettleSetting setting);

    // A session in this direction on the port just opened; the settle time
    // is chosen for the port's line format and the setting.
    void start(bool writeMode);
    // State 0 with nothing held and no timer running; a file still being
    // received is incomplete. Reset and a cancelled start.
    void returnToIdle();
    // The front end goes away (the window closes): the same, for the last time.
    void close();
    // Back to idle as returnToIdle, for a reason the front end names in the
    // session log ("interrupt", ...).
    void endSession(const char* how);

    const SessionLog& log() const { return m_log; }
    // An error the front end shows while a session runs, from a handler of
    // its own; outside a session nothing is recorded.
    void recordError(const QString& text);

signals:
    // The engine has queued bytes for the device.
    void bytesQueued();

    // What the engine tells of the session's files and its end, for a front
    // end that reports them; names are data file names.
    void fileBegun(const QString& name, bool sending);
    void fileProgressed(qint64 length, int slotCount);
    void fileReceived(const QString& name, qint64 size, bool complete);
    void fileSent(const QString& name, qint64 size);
    void fileMissing(const QString& name);
    void deviceEnded();
    void timedOut();

private:
    // The port's and the timers' events; each runs under the guard.
    void onBytesReceived();
    void onResponseTimeout();
    void onSettleElapsed();
    void onConnectionLost();
    // Runs one event under the front end's guard; an error is recorded first.
    void guarded(const std::function<void()>& event);

    // EngineLine
    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void setTimerArmed(bool armed) override;
    void setSettleArmed(bool armed) override;

    // EngineRecord
    void onFileBegun(const std::string& name, bool sending) override;
    void onFileProgressed(std::int64_t length, int slotCount) override;
    void onFileReceived(const std::string& name, std::int64_t size, bool complete) override;
    void onFileSent(const std::string& name, std::int64_t size) override;
    void onFileMissing(const std::string& name) override;
    void onSessionEnded() override;
    void onTimedOut() override;

    SerialLine& m_port;
    EngineDisplay& m_display;
    Guard m_guard;
    SettleSetting m_settleSetting;
    SessionLog m_log;
    bool m_running = false;
    TransferEngine m_engine;
    QTimer* m_responseTimer;
    QTimer* m_settleTimer;
};

} // namespace norvane
