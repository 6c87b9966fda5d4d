/*
 * Connects the transfer engine to Qt: port deliveries and timer ticks go in under the front end's
 * guard, and the engine's answers come back through the overrides as port writes, timer changes
 * and signals. start picks the settle time and sets m_running, which endSession clears. That flag
 * decides whether an error or a session end is worth a line in the log. Most file events are
 * logged first and then emitted.
 */
#include "app/SessionDriver.h"

#include "serial/SettleTime.h"
#include "serial/SerialLine.h"

#include <QTimer>

namespace norvane {

namespace {
constexpr int ResponseTimeoutMs = 1000;
}

SessionDriver::SessionDriver(SerialLine& port, EngineDisplay& display, Guard guard, QObject* parent)
    : SessionDriver(port, display, std::move(guard), SessionLog(), parent)
{
}

// Members are built in the order of their declaration, the engine before the two timers, so the
// engine must not arm either of them while it is being constructed.
SessionDriver::SessionDriver(SerialLine& port, EngineDisplay& display, Guard guard, SessionLog log, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_display(display)
    , m_guard(std::move(guard))
    , m_log(std::move(log))
    , m_engine(*this, display, this)
    , m_responseTimer(new QTimer(this))
    , m_settleTimer(new QTimer(this))
{
    // The ticks keep a one-second rhythm and the settle wait is short: both
    // must not drift by the coarse timers' 5 %.
    m_responseTimer->setTimerType(Qt::PreciseTimer);
    // This timer is not single-shot: it ticks every 1000 ms until the engine disarms it.
    m_responseTimer->setInterval(ResponseTimeoutMs);
    m_settleTimer->setTimerType(Qt::PreciseTimer);
    m_settleTimer->setSingleShot(true);
    // Holds only until start sets the interval chosen for the session.
    m_settleTimer->setInterval(MinimumDefaultSettleMs);

    connect(m_responseTimer, &QTimer::timeout, this, &SessionDriver::onResponseTimeout);
    connect(m_settleTimer, &QTimer::timeout, this, &SessionDriver::onSettleElapsed);
    connect(&m_port, &SerialLine::bytesReceived, this, &SessionDriver::onBytesReceived);
    connect(&m_port, &SerialLine::connectionLost, this, &SessionDriver::onConnectionLost);
}

void SessionDriver::setSettleSetting(SettleSetting setting)
{
    m_settleSetting = std::move(setting);
}

void SessionDriver::start(bool writeMode)
{
    m_engine.setWriteMode(writeMode);
    // Depends on the line format, so the port settings must be in place before start is called.
    const int defaultMs = defaultSettleMs(
        m_port.baudRate(), bitsPerCharacter(m_port.dataBits(), m_port.parity(), m_port.stopBits()));
    // With no function set, the setting counts as an empty text.
    const QString setting = m_settleSetting ? m_settleSetting() : QString();
    const SettleTime settle = chooseSettleTime(setting, defaultMs);
    m_settleTimer->setInterval(settle.ms);
    // A rejected setting does not stop the session; the line tells the operator which time is used
    // instead.
    if (!settle.settingAccepted)
        m_display.addLogLine(LogId::Status, rejectedSettleSettingLine(setting, settle.ms).toStdString(), true);
    m_running = true;
    m_log.write(QStringLiteral("session-start direction=%1 port=%2 settle_ms=%3 folder=\"%4\"")
                    .arg(writeMode ? QStringLiteral("write") : QStringLiteral("read"), m_port.deviceName())
                    .arg(settle.ms)
                    .arg(QString::fromStdString(m_display.workingFolder())));
}

void SessionDriver::returnToIdle()
{
    endSession("reset");
}

void SessionDriver::close()
{
    endSession("window-closed");
}

void SessionDriver::endSession(const char* how)
{
    // Goes first, so that whatever the engine reports while going idle is logged ahead of the
    // session-end line.
    m_engine.returnToIdle();
    if (m_running)
        m_log.write(QStringLiteral("session-end by=%1").arg(QLatin1String(how)));
    // A second call logs nothing: closing the window after a Reset leaves only "session-end
    // by=reset".
    m_running = false;
}

void SessionDriver::recordError(const QString& text)
{
    if (m_running)
        m_log.write(QStringLiteral("error text=\"%1\"").arg(text));
}

void SessionDriver::guarded(const std::function<void()>& event)
{
    // The event is captured by reference, so the guard must run it before it returns and may not
    // keep it for later.
    m_guard([this, &event] {
        try {
            event();
        } catch (const std::exception& error) {
            recordError(QString::fromUtf8(error.what()));
            // Passed on so that the front end's guard still gets to show the error.
            throw;
        }
    });
}

void SessionDriver::onBytesReceived()
{
    guarded([this] {
        // The time-out is restarted before the engine sees the bytes, so the engine's own arming
        // or stopping has the last word. A timer that is off stays off.
        const QByteArray bytes = m_port.readAvailable();
        // The response time-out measures the device's silence: a frame that takes
        // longer than the interval to arrive is not cut while its bytes come in.
        if (!bytes.isEmpty() && m_responseTimer->isActive())
            m_responseTimer->start();
        // The view points into the local array and is valid only during this call.
        m_engine.processReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
}

void SessionDriver::onResponseTimeout()
{
    guarded([this] { m_engine.responseTimeoutElapsed(); });
}

void SessionDriver::onSettleElapsed()
{
    guarded([this] { m_engine.settleElapsed(); });
}

void SessionDriver::onConnectionLost()
{
    // Nothing more comes from a line that has gone, and nothing may be
    // answered on it: no tick or settle may act after this.
    m_display.addLogLine(LogId::Status, ConnectionLostText, true);
    // m_running stays set: the session-end line comes only when the front end resets or closes.
    m_log.write(QStringLiteral("line-lost"));
    m_engine.lineLost();
}

void SessionDriver::writeByte(std::uint8_t byte)
{
    m_port.writeByte(byte);
    // Emitted after the write, so a listener finds the byte already handed to the port.
    emit bytesQueued();
}

void SessionDriver::writeString(const std::string& bytes)
{
    // The length is passed on, so a zero byte in the data does not end it early.
    m_port.writeString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    emit bytesQueued();
}

void SessionDriver::setTimerArmed(bool armed)
{
    if (armed)
        m_responseTimer->start();
    else
        m_responseTimer->stop();
}

void SessionDriver::setSettleArmed(bool armed)
{
    if (armed)
        m_settleTimer->start();
    else
        m_settleTimer->stop();
}

} // namespace norvane

namespace norvane {

void SessionDriver::onFileBegun(const std::string& name, bool sending)
{
    emit fileBegun(QString::fromStdString(name), sending);
}

void SessionDriver::onFileProgressed(std::int64_t length, int slotCount)
{
    emit fileProgressed(length, slotCount);
}

void SessionDriver::onFileReceived(const std::string& name, std::int64_t size, bool complete)
{
    // Incomplete files are logged too, marked complete=no.
    m_log.write(QStringLiteral("file-received name=%1 size=%2 complete=%3")
                    .arg(QString::fromStdString(name))
                    .arg(size)
                    .arg(complete ? QStringLiteral("yes") : QStringLiteral("no")));
    emit fileReceived(QString::fromStdString(name), size, complete);
}

void SessionDriver::onFileSent(const std::string& name, std::int64_t size)
{
    m_log.write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(name)).arg(size));
    emit fileSent(QString::fromStdString(name), size);
}

void SessionDriver::onFileMissing(const std::string& name)
{
    m_log.write(QStringLiteral("file-missing name=%1").arg(QString::fromStdString(name)));
    emit fileMissing(QString::fromStdString(name));
}

void SessionDriver::onSessionEnded()
{
    // The device's end does not end the session here; m_running stays as it is.
    m_log.write(QStringLiteral("device-end"));
    emit deviceEnded();
}

void SessionDriver::onTimedOut()
{
    m_log.write(QStringLiteral("timeout"));
    emit timedOut();
}

} // namespace norvane
