#include "app/SessionDriver.h"

#include "serial/SettleTime.h"
#include "serial/VaComm.h"

#include <QTimer>

namespace norvane {

namespace {
constexpr int ResponseTimeoutMs = 1000;
}

SessionDriver::SessionDriver(VaComm& port, EngineDisplay& display, Guard guard, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_display(display)
    , m_guard(std::move(guard))
    , m_engine(*this, display)
    , m_responseTimer(new QTimer(this))
    , m_settleTimer(new QTimer(this))
{
    // The ticks keep a one-second rhythm and the settle wait is short: both
    // must not drift by the coarse timers' 5 %.
    m_responseTimer->setTimerType(Qt::PreciseTimer);
    m_responseTimer->setInterval(ResponseTimeoutMs);
    m_settleTimer->setTimerType(Qt::PreciseTimer);
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(MinimumDefaultSettleMs);

    connect(m_responseTimer, &QTimer::timeout, this, [this] { m_guard([this] { m_engine.Timer1Timer(); }); });
    connect(m_settleTimer, &QTimer::timeout, this, [this] { m_guard([this] { m_engine.SettleElapsed(); }); });
    connect(&m_port, &VaComm::RxChar, this, [this] { m_guard([this] { deliver(); }); });
    connect(&m_port, &VaComm::ConnectionLost, this, &SessionDriver::lineLost);
}

void SessionDriver::setSettleSetting(SettleSetting setting)
{
    m_settleSetting = std::move(setting);
}

void SessionDriver::start(bool writeMode)
{
    m_engine.WriteMode = writeMode;
    const int defaultMs = DefaultSettleMs(
        m_port.Baudrate(), BitsPerCharacter(m_port.Databits(), m_port.Parity(), m_port.Stopbits()));
    const QString setting = m_settleSetting ? m_settleSetting() : QString();
    const SettleTime settle = ChooseSettleTime(setting, defaultMs);
    m_settleTimer->setInterval(settle.ms);
    if (!settle.settingAccepted)
        m_display.AddLogLine(LogId::Status, RejectedSettleSettingLine(setting, settle.ms).toStdString(), true);
}

void SessionDriver::returnToIdle()
{
    m_engine.ReturnToIdle();
}

void SessionDriver::deliver()
{
    emit aboutToDeliver();
    const QByteArray bytes = m_port.ReadAvailable();
    // The response time-out measures the device's silence: a frame that takes
    // longer than the interval to arrive is not cut while its bytes come in.
    if (!bytes.isEmpty() && m_responseTimer->isActive())
        m_responseTimer->start();
    m_engine.ProcessReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SessionDriver::lineLost()
{
    // Nothing more comes from a line that has gone, and nothing may be
    // answered on it: no tick or settle may act after this.
    m_engine.CancelTimers();
    m_display.AddLogLine(LogId::Status, ConnectionLostText, true);
}

void SessionDriver::WriteByte(std::uint8_t byte)
{
    m_port.WriteByte(byte);
}

void SessionDriver::WriteString(const std::string& bytes)
{
    m_port.WriteString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void SessionDriver::SetTimerArmed(bool armed)
{
    if (armed)
        m_responseTimer->start();
    else
        m_responseTimer->stop();
}

void SessionDriver::SetSettleArmed(bool armed)
{
    if (armed)
        m_settleTimer->start();
    else
        m_settleTimer->stop();
}

} // namespace norvane
