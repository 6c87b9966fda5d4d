/*
 * Wires the port, the event order, the engine, its host and the history gate together, and turns a
 * start, an end and a lost line into ordered calls on them. Received bytes are offered to the gate
 * first and otherwise go through the event order into the engine, which answers through the host;
 * the host's and the gate's signals go on as the driver's own. m_running, set by start() and
 * cleared by endSession(), decides whether errors and the session's end are recorded and whether a
 * file can count as under way.
 */
#include "session/SessionDriver.h"

#include "serial/SerialLine.h"
#include "session/SettleTime.h"

#include <utility>

namespace norvane {

SessionDriver::SessionDriver(SerialLine& port, EventRunner runEvent, QObject* parent)
    : SessionDriver(port, std::move(runEvent), SessionLog(), parent)
{
}

// The members are built in the order the header declares them, and several hold references to
// earlier ones: m_hashing to m_store, m_host to m_order and m_log, m_engine to m_host. The
// callbacks given to m_order use m_engine and m_gate, which do not exist yet at that point, so
// they may run only once construction is over.
SessionDriver::SessionDriver(SerialLine& port, EventRunner runEvent, SessionLog log, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_runEvent(std::move(runEvent))
    , m_log(std::move(log))
    , m_hashing(m_store)
    , m_order(port,
              {[this](const std::function<void()>& event) { runRecordingErrors(event); },
               [this](const QByteArray& bytes) {
                   // Taken before the engine sees the bytes: noteSessionBegun() can tell a
                   // beginning only by comparing the state before the input with the state after
                   // it.
                   const bool wasInSession = m_engine.inSession();
                   m_engine.processReceived(
                       std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                   noteSessionBegun(wasInSession);
               },
               [this] { m_engine.responseTimeoutElapsed(); },
               [this] {
                   const bool wasInSession = m_engine.inSession();
                   m_engine.quietElapsed();
                   noteSessionBegun(wasInSession);
               },
               [this] { return m_gate.receiveHeld(); }})
    , m_host(port, m_order, m_log)
    , m_engine(m_host, m_host, m_hashing)
    , m_gate(port, m_log, m_hashing)
{
    // The host's waits are 0 until they are set; these defaults hold until start() puts the
    // session's own in their place.
    m_host.setQuietWaits(MinimumDefaultSettleMs,
                         norvane::longQuietMs(MinimumDefaultSettleMs, settingskeys::HeadWaitMs.defaultValue));

    connect(&m_port, &SerialLine::bytesReceived, this, &SessionDriver::onBytesReceived);
    connect(&m_port, &SerialLine::connectionLost, this, &SessionDriver::onConnectionLost);

    connect(&m_order, &EventOrder::responseTimeoutArmed, this, &SessionDriver::responseTimeoutArmed);
    connect(&m_order, &EventOrder::quietWaitRunning, this, &SessionDriver::quietWaitRunning);
    connect(&m_host, &SessionEngineHost::bytesQueued, this, &SessionDriver::bytesQueued);
    connect(&m_host, &SessionEngineHost::logLineAdded, this, &SessionDriver::logLineAdded);
    connect(&m_host, &SessionEngineHost::logCleared, this, &SessionDriver::logCleared);
    // The wake-up block cleared the status log: the history's start lines come back.
    connect(&m_host, &SessionEngineHost::logCleared, &m_gate, &HistoryGate::statusLogCleared);
    connect(&m_host, &SessionEngineHost::progressMoved, this, &SessionDriver::progressMoved);
    connect(&m_host, &SessionEngineHost::progressShown, this, &SessionDriver::progressShown);
    connect(&m_host, &SessionEngineHost::fileBegun, this, &SessionDriver::fileBegun);
    connect(&m_host, &SessionEngineHost::fileProgressed, this, &SessionDriver::fileProgressed);
    connect(&m_host, &SessionEngineHost::fileReceived, this, &SessionDriver::fileReceived);
    // A second connection to the same signal, made after the forwarding one, so listeners outside
    // hear of the file before the gate does. A file sent padded also comes this way, with complete
    // false, and so is not passed to the gate.
    connect(&m_host, &SessionEngineHost::fileReceived, this,
            [this](const QString& name, qint64, bool complete) {
                if (complete)
                    m_gate.fileReceivedWhole(name);
            });
    connect(&m_host, &SessionEngineHost::fileSent, this, &SessionDriver::fileSent);
    connect(&m_host, &SessionEngineHost::fileMissing, this, &SessionDriver::fileMissing);
    // The history is finished before the front ends hear of the end.
    connect(&m_host, &SessionEngineHost::deviceEnded, this,
            [this] { m_gate.deviceSessionEnded(m_running && !m_engine.writeMode()); });
    // Second half of the device's end: the host's deviceEnded goes to the gate, and only the
    // gate's deviceSessionClosed lets the driver's own deviceEnded out. The log is flushed first,
    // so the record has been handed to the file when a front end reacts.
    connect(&m_gate, &HistoryGate::deviceSessionClosed, this, [this] {
        m_log.flush();
        emit deviceEnded();
    });
    connect(&m_host, &SessionEngineHost::timedOut, this, &SessionDriver::timedOut);

    connect(&m_gate, &HistoryGate::statusLine, this,
            [this](const QString& line, bool keepInView) { emit logLineAdded(LogId::Status, line, keepInView); });
    connect(&m_gate, &HistoryGate::statusWarning, this, &SessionDriver::statusWarning);
    connect(&m_gate, &HistoryGate::fileStored, this, &SessionDriver::fileStored);
    connect(&m_gate, &HistoryGate::historyEnded, this, &SessionDriver::historyEnded);
    connect(&m_gate, &HistoryGate::keepingProgressed, this, &SessionDriver::keepingProgressed);
    // The bar showed the keeping; it shows the engine's position again.
    connect(&m_gate, &HistoryGate::released, &m_host, &SessionEngineHost::showProgress);
}

bool SessionDriver::start(bool writeMode, const QString& workingFolder, const SessionTuning& tuning,
                          QString* refusal)
{
    // Direction and folder are set before the gate begins, so that the engine and its store are
    // ready for the first bytes let through.
    m_engine.setWriteMode(writeMode);
    m_store.setFolder(workingFolder.toStdString());

    m_tuning = tuning;
    for (const RangedSetting* wait : {&tuning.settleMs, &tuning.headWaitMs}) {
        // A rejected setting does not stop the start: its line is shown and the session goes on
        // with the value the setting carries.
        if (!wait->accepted())
            emit logLineAdded(LogId::Status, wait->rejectedLine, true);
    }
    m_host.setQuietWaits(tuning.settleMs.value, norvane::longQuietMs(tuning.settleMs.value, tuning.headWaitMs.value));

    // Set before the gate is asked, because endSession() writes its line only while this is true:
    // a refused start thus leaves both a session-start and a session-end by=refused in the log.
    m_running = true;
    m_log.write(
        QStringLiteral("session-start direction=%1 port=%2 device=%3 settle_ms=%4 long_quiet_ms=%5 folder=\"%6\"")
            .arg(writeMode ? QStringLiteral("write") : QStringLiteral("read"), m_port.deviceName(),
                 m_port.devicePath())
            .arg(m_host.settleMs())
            .arg(m_host.longQuietMs())
            .arg(workingFolder));
    // A write session keeps no history, so it cannot be refused here and leaves refusal untouched.
    if (writeMode) {
        m_gate.standAside();
        return true;
    }
    if (!m_gate.begin(workingFolder, m_tuning.keep, refusal)) {
        endSession("refused");
        return false;
    }
    return true;
}

bool SessionDriver::reserveFolder(const QString& workingFolder, QString* refusal)
{
    return m_gate.reserve(workingFolder, refusal);
}

void SessionDriver::releaseFolder()
{
    m_gate.release();
}

void SessionDriver::returnToIdle()
{
    endSession("reset");
}

void SessionDriver::endAtWindowClose()
{
    endSession("window-closed");
}

// The one way back to idle, shared by a reset, a closing window and a refused start. It may be
// called again when already idle: engine, gate and host are reset once more, but no second
// session-end line is written.
void SessionDriver::endSession(const char* how)
{
    m_engine.returnToIdle();
    // After the engine, which has given up the file it was receiving.
    m_gate.end();
    // The front ends show idle with the bar at its start.
    m_host.reset();
    if (m_running)
        m_log.write(QStringLiteral("session-end by=%1").arg(QLatin1String(how)));
    m_running = false;
    m_log.flush();
}

void SessionDriver::recordError(const QString& text)
{
    if (m_running)
        m_log.write(QStringLiteral("error text=\"%1\"").arg(text));
}

QString SessionDriver::fileUnderWay() const
{
    // Without a running session or an open port the states below may still name a file, but
    // nothing is being transferred any more.
    if (!m_running || !m_port.isOpen())
        return {};
    if (!m_engine.writeMode())
        return m_engine.readState() == ReadState::ReceivingFile ? m_host.fileReceiving() : QString();
    // A file's chunks go out, or the answer to its last is still to come.
    const WriteState state = m_engine.writeState();
    const bool sending = state == WriteState::SendingFile || state == WriteState::SendingNextFile
        || state == WriteState::LastChunkSent;
    return sending ? QString::fromStdString(m_engine.sendFileName()) : QString();
}

// The event is captured by reference, so the runner has to call it before it returns. Both
// handlers rethrow the same exception, which leaves showing it to the front end's runner.
void SessionDriver::runRecordingErrors(const std::function<void()>& event)
{
    m_runEvent([this, &event] {
        try {
            // A DataFileError has its own handler because it also emits dataFileFailed, and that
            // only when reading. In a write session it is recorded and rethrown like the others.
            event();
        } catch (const DataFileError& error) {
            recordError(QString::fromUtf8(error.what()));
            if (!m_engine.writeMode())
                emit dataFileFailed();
            throw;
        } catch (const std::exception& error) {
            recordError(QString::fromUtf8(error.what()));
            throw;
        }
    });
}

// Emits only on the step from outside a session to inside one: false before and true after
// announces it, while true before and true after is just more data of the same session.
void SessionDriver::noteSessionBegun(bool wasInSession)
{
    if (!wasInSession && m_engine.inSession())
        emit deviceSessionBegun();
}

void SessionDriver::onBytesReceived()
{
    // When the gate takes the arrival, nothing is read from the port here. Otherwise the event
    // order gets a function that reads the port, not the bytes themselves. bytesArrived follows in
    // both cases.
    if (!m_gate.takesArrival())
        m_order.deliver([this] { return m_port.readTaken(); });
    emit bytesArrived();
}

void SessionDriver::onConnectionLost()
{
    // Nothing more comes from a line that has gone, and nothing may be
    // answered on it: no tick or settle may act after this.
    emit logLineAdded(LogId::Status, QString::fromUtf8(ConnectionLostText), true);
    // m_running stays true here, so an error shown afterwards is still recorded and the
    // endSession() that follows still writes its line.
    m_log.write(QStringLiteral("line-lost"));
    m_engine.lineLost();
    m_gate.finish();
    m_log.flush();
    emit lineLost();
}

} // namespace norvane
