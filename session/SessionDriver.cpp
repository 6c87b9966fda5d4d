#include "session/SessionDriver.h"

#include "session/SettleTime.h"
#include "serial/SerialLine.h"

#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace norvane {

namespace {
constexpr int ResponseTimeoutMs = 1000;
}

SessionDriver::SessionDriver(SerialLine& port, Guard guard, QObject* parent)
    : SessionDriver(port, std::move(guard), SessionLog(), parent)
{
}

SessionDriver::SessionDriver(SerialLine& port, Guard guard, SessionLog log, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_guard(std::move(guard))
    , m_log(std::move(log))
    , m_engine(*this, *this, m_store, this)
    , m_responseTimer(new QTimer(this))
    , m_quietTimer(new QTimer(this))
    , m_settleMs(MinimumDefaultSettleMs)
    , m_longQuietMs(norvane::longQuietMs(MinimumDefaultSettleMs, DefaultHeadWaitMs))
{
    // The ticks keep a one-second rhythm and the settle wait is short: both
    // must not drift by the coarse timers' 5 %.
    m_responseTimer->setTimerType(Qt::PreciseTimer);
    m_responseTimer->setInterval(ResponseTimeoutMs);
    m_quietTimer->setTimerType(Qt::PreciseTimer);
    m_quietTimer->setSingleShot(true);

    connect(m_responseTimer, &QTimer::timeout, this, &SessionDriver::onResponseTimeout);
    connect(m_quietTimer, &QTimer::timeout, this, &SessionDriver::onQuietElapsed);
    connect(&m_port, &SerialLine::bytesReceived, this, &SessionDriver::onBytesReceived);
    connect(&m_port, &SerialLine::connectionLost, this, &SessionDriver::onConnectionLost);
}

void SessionDriver::setPortsSetting(PortsSetting setting)
{
    m_portsSetting = std::move(setting);
}

void SessionDriver::start(bool writeMode, const QString& workingFolder)
{
    m_engine.setWriteMode(writeMode);
    m_store.setFolder(workingFolder.toStdString());

    const auto setting = [this](const char* key) {
        return m_portsSetting ? m_portsSetting(QLatin1String(key)) : QString();
    };
    const int defaultMs = defaultSettleMs(
        m_port.baudRate(), bitsPerCharacter(m_port.dataBits(), m_port.parity(), m_port.stopBits()));
    const QString settleSetting = setting("SettleMs");
    const SettleTime settle = chooseSettleTime(settleSetting, defaultMs);
    if (!settle.settingAccepted)
        addLogLine(LogId::Status, rejectedSettleSettingLine(settleSetting, settle.ms).toStdString(), true);
    const QString headWaitSetting = setting("HeadWaitMs");
    const SettleTime headWait = chooseHeadWait(headWaitSetting);
    if (!headWait.settingAccepted)
        addLogLine(LogId::Status, rejectedHeadWaitSettingLine(headWaitSetting, headWait.ms).toStdString(), true);
    m_settleMs = settle.ms;
    m_longQuietMs = norvane::longQuietMs(settle.ms, headWait.ms);

    m_running = true;
    m_log.write(QStringLiteral("session-start direction=%1 port=%2 settle_ms=%3 long_quiet_ms=%4 folder=\"%5\"")
                    .arg(writeMode ? QStringLiteral("write") : QStringLiteral("read"), m_port.deviceName())
                    .arg(m_settleMs)
                    .arg(m_longQuietMs)
                    .arg(workingFolder));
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
    m_engine.returnToIdle();
    // The front ends show idle with the bar at its start.
    m_progress = 0;
    m_receiving.clear();
    if (m_running)
        m_log.write(QStringLiteral("session-end by=%1").arg(QLatin1String(how)));
    m_running = false;
}

QString SessionDriver::fileUnderWay() const
{
    if (!m_running || !m_port.isOpen())
        return {};
    if (!m_engine.writeMode())
        return m_engine.sessionState() == 2 ? m_receiving : QString();
    // States 2 and 4 send a file's chunks; 3 waits for the answer to its last.
    const int state = m_engine.sessionState();
    return state >= 2 && state <= 4 ? QString::fromStdString(m_engine.loadFileName()) : QString();
}

void SessionDriver::guarded(const std::function<void()>& event)
{
    m_guard([this, &event] {
        try {
            event();
        } catch (const DataFileError& error) {
            m_log.write(QStringLiteral("error text=\"%1\"").arg(QString::fromUtf8(error.what())));
            if (!m_engine.writeMode())
                emit dataFileFailed();
            throw;
        } catch (const std::exception& error) {
            m_log.write(QStringLiteral("error text=\"%1\"").arg(QString::fromUtf8(error.what())));
            throw;
        }
    });
}

void SessionDriver::deliver(const std::function<QByteArray()>& take)
{
    {
        ++m_deliveries;
        const auto done = qScopeGuard([this] { --m_deliveries; });
        guarded([this, &take] {
            const QByteArray bytes = take();
            // The response time-out measures the device's silence: a frame that takes
            // longer than the interval to arrive is not cut while its bytes come in.
            if (!bytes.isEmpty() && m_responseTimer->isActive()) {
                m_responseTimer->start();
                m_tickDue = false;
            }
            const int stateBefore = m_engine.sessionState();
            m_engine.processReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            noteSessionBegun(stateBefore);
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

void SessionDriver::noteSessionBegun(int stateBefore)
{
    if (stateBefore == 0 && m_engine.sessionState() != 0)
        emit deviceSessionBegun();
}

void SessionDriver::onBytesReceived()
{
    deliver([this] { return m_port.readAvailable(); });
}

bool SessionDriver::deliveredFirst()
{
    QByteArray waiting = m_port.readAvailable();
    if (waiting.isEmpty())
        return false;
    deliver([&waiting] { return std::move(waiting); });
    return true;
}

void SessionDriver::onResponseTimeout()
{
    if (m_deliveries > 0) {
        m_tickDue = true;
        return;
    }
    // Bytes that came meanwhile start the interval afresh: no tick is due.
    if (!m_responseTimer->isActive() || deliveredFirst())
        return;
    guarded([this] { m_engine.responseTimeoutElapsed(); });
}

void SessionDriver::onQuietElapsed()
{
    if (m_deliveries > 0) {
        m_quietDue = true;
        return;
    }
    // The line was not quiet after all when bytes wait in the port: they
    // decide what the engine waits for next.
    if (deliveredFirst())
        return;
    guarded([this] {
        const int stateBefore = m_engine.sessionState();
        m_engine.quietElapsed();
        noteSessionBegun(stateBefore);
    });
}

void SessionDriver::onConnectionLost()
{
    // Nothing more comes from a line that has gone, and nothing may be
    // answered on it: no tick or settle may act after this.
    addLogLine(LogId::Status, ConnectionLostText, true);
    m_log.write(QStringLiteral("line-lost"));
    m_engine.lineLost();
}

void SessionDriver::writeByte(std::uint8_t byte)
{
    m_port.writeByte(byte);
    emit bytesQueued();
}

void SessionDriver::writeString(const std::string& bytes)
{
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

void SessionDriver::setQuietWait(QuietWait wait)
{
    switch (wait) {
    case QuietWait::None:
        m_quietTimer->stop();
        break;
    case QuietWait::Settle:
        m_quietTimer->start(m_settleMs);
        break;
    case QuietWait::Long:
        m_quietTimer->start(m_longQuietMs);
        break;
    }
}

void SessionDriver::addLogLine(LogId log, const std::string& line, bool selectLast)
{
    emit logLineAdded(log, QString::fromStdString(line), selectLast);
}

void SessionDriver::clearLog(LogId log)
{
    emit logCleared(log);
}

void SessionDriver::setProgressPosition(int position)
{
    m_progress = position;
    emit progressMoved(position);
}

void SessionDriver::setProgressVisible(bool visible)
{
    emit progressShown(visible);
}

} // namespace norvane

namespace norvane {

void SessionDriver::onFileBegun(const std::string& name, bool sending)
{
    if (!sending)
        m_receiving = QString::fromStdString(name);
    emit fileBegun(QString::fromStdString(name), sending);
}

void SessionDriver::onFileProgressed(std::int64_t length, int slotCount)
{
    emit fileProgressed(length, slotCount);
}

void SessionDriver::onFileReceived(const std::string& name, std::int64_t size, bool complete)
{
    m_receiving.clear();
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
    m_log.write(QStringLiteral("device-end"));
    emit deviceEnded();
}

void SessionDriver::onTimedOut()
{
    m_log.write(QStringLiteral("timeout"));
    emit timedOut();
}

} // namespace norvane
