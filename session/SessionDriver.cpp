#include "session/SessionDriver.h"

#include "platform/FileSystem.h"
#include "platform/HistoryError.h"
#include "serial/SerialLine.h"
#include "session/EngineEventTexts.h"
#include "session/HistoryEvents.h"
#include "session/SettleTime.h"

#include <QDateTime>
#include <QDir>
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
    , m_hashing(m_store)
    , m_engine(static_cast<EngineLine&>(*this), static_cast<EngineEvents&>(*this), m_hashing)
    , m_responseTimer(new QTimer(this))
    , m_quietTimer(new QTimer(this))
    , m_settleMs(MinimumDefaultSettleMs)
    , m_longQuietMs(norvane::longQuietMs(MinimumDefaultSettleMs, settingskeys::HeadWaitMs.defaultValue))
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
    connect(&m_history, &history::SessionHistory::ready, this, &SessionDriver::onHistoryReady);
    connect(&m_history, &history::SessionHistory::statusLine, this, &SessionDriver::onHistoryLine);
    connect(&m_history, &history::SessionHistory::warning, this, &SessionDriver::onHistoryWarning);
    connect(&m_history, &history::SessionHistory::generationRemoved, this,
            [this](const QString& stamp, const QString& by) { m_log.write(generationRemovedEvent(stamp, by)); });
    connect(&m_history, &history::SessionHistory::progress, this, [this](int done, int total) {
        if (m_holding)
            emit keepingProgressed(done, total);
    });
}

bool SessionDriver::start(bool writeMode, const QString& workingFolder, const SessionTuning& tuning,
                          QString* refusal)
{
    m_engine.setWriteMode(writeMode);
    m_store.setFolder(workingFolder.toStdString());
    m_folder = workingFolder;
    m_historyDue = false;
    m_refusalShown = false;

    m_tuning = tuning;
    for (const RangedSetting* wait : {&tuning.settleMs, &tuning.headWaitMs}) {
        if (!wait->accepted())
            addLogLine(LogId::Status, wait->rejectedLine.toStdString(), true);
    }
    m_settleMs = tuning.settleMs.value;
    m_longQuietMs = norvane::longQuietMs(tuning.settleMs.value, tuning.headWaitMs.value);

    m_running = true;
    m_log.write(
        QStringLiteral("session-start direction=%1 port=%2 device=%3 settle_ms=%4 long_quiet_ms=%5 folder=\"%6\"")
            .arg(writeMode ? QStringLiteral("write") : QStringLiteral("read"), m_port.deviceName(),
                 m_port.devicePath())
            .arg(m_settleMs)
            .arg(m_longQuietMs)
            .arg(workingFolder));
    if (writeMode) {
        releaseFolder();
        return true;
    }
    QString busy;
    if (!beginHistory(&busy)) {
        *refusal = refusalOf(busy);
        endSession("refused");
        return false;
    }
    return true;
}

bool SessionDriver::reserveFolder(const QString& workingFolder, QString* refusal)
{
    auto lock = std::make_unique<history::HistoryLock>(workingFolder);
    QString busy;
    if (lock->acquire(&busy)) {
        m_reservedLock = std::move(lock);
        m_reservedFolder = workingFolder;
        return true;
    }
    if (!lock->heldByOther())
        return true;
    *refusal = refusalOf(busy);
    return false;
}

void SessionDriver::releaseFolder()
{
    m_reservedLock.reset();
}

QString SessionDriver::refusalOf(const QString& busy)
{
    m_log.write(QStringLiteral("history-refused text=\"%1\"").arg(busy));
    return QStringLiteral("Nie można rozpocząć sesji: %1.").arg(busy);
}

bool SessionDriver::beginHistory(QString* error)
{
    m_historyDue = false;
    m_hashing.clearReceived();
    m_startLines.clear();
    m_keepStartLines = true;
    m_port.setReceiveHeld(true);
    m_holding = true;
    std::unique_ptr<history::HistoryLock> reserved = std::move(m_reservedLock);
    if (m_reservedFolder != m_folder)
        reserved.reset();
    if (!m_history.begin(m_folder, m_tuning.keep, QDateTime::currentDateTimeUtc(), error, std::move(reserved))) {
        m_keepStartLines = false;
        m_holding = false;
        m_port.setReceiveHeld(false);
        return false;
    }
    m_historyBegun = true;
    m_refusalShown = false;
    return true;
}

void SessionDriver::onHistoryReady()
{
    if (!m_historyBegun || !m_holding)
        return;
    m_holding = false;
    // The bar showed the keeping; it shows the engine's position again.
    emit progressMoved(m_progress);
    m_port.setReceiveHeld(false);
}

void SessionDriver::onHistoryLine(const QString& line)
{
    if (m_keepStartLines)
        m_startLines << line;
    addLogLine(LogId::Status, line.toStdString(), true);
    m_log.write(QStringLiteral("history text=\"%1\"").arg(line));
}

void SessionDriver::onHistoryWarning(const QString& line)
{
    if (m_keepStartLines)
        m_startLines << line;
    emit statusWarning(line);
    m_log.write(QStringLiteral("history text=\"%1\"").arg(line));
}

void SessionDriver::finishHistory()
{
    if (!m_historyBegun)
        return;
    m_historyBegun = false;
    m_keepStartLines = false;
    m_startLines.clear();
    // The keeping's last progress, still queued, no longer shows.
    const bool held = std::exchange(m_holding, false);
    m_history.end(m_hashing.receivedFiles());
    m_hashing.clearReceived();
    emit historyEnded(m_history.outcome());
    if (held)
        m_port.setReceiveHeld(false);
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
    // After the engine, which has given up the file it was receiving.
    finishHistory();
    m_historyDue = false;
    // The front ends show idle with the bar at its start.
    m_progress = 0;
    m_receiving.clear();
    if (m_running)
        m_log.write(QStringLiteral("session-end by=%1").arg(QLatin1String(how)));
    m_running = false;
}

void SessionDriver::recordError(const QString& text)
{
    if (m_running)
        m_log.write(QStringLiteral("error text=\"%1\"").arg(text));
}

QString SessionDriver::fileUnderWay() const
{
    if (!m_running || !m_port.isOpen())
        return {};
    if (!m_engine.writeMode())
        return m_engine.readState() == ReadState::ReceivingFile ? m_receiving : QString();
    // A file's chunks go out, or the answer to its last is still to come.
    const WriteState state = m_engine.writeState();
    const bool sending = state == WriteState::SendingFile || state == WriteState::SendingNextFile
        || state == WriteState::LastChunkSent;
    return sending ? QString::fromStdString(m_engine.sendFileName()) : QString();
}

void SessionDriver::guarded(const std::function<void()>& event)
{
    m_guard([this, &event] {
        try {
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
            const bool wasInSession = m_engine.inSession();
            m_engine.processReceived(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            noteSessionBegun(wasInSession);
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

void SessionDriver::noteSessionBegun(bool wasInSession)
{
    if (!wasInSession && m_engine.inSession())
        emit deviceSessionBegun();
}

void SessionDriver::onBytesReceived()
{
    const auto announce = qScopeGuard([this] { emit bytesArrived(); });
    // The first bytes of the device's next session in a read session: they
    // wait in the port until its generation is kept.
    if (m_historyDue) {
        QString busy;
        if (!beginHistory(&busy)) {
            // Nothing of this session may be stored while another holds the
            // folder: the device hears no answer and gives up.
            m_port.readAvailable();
            m_historyDue = true;
            // Once, not for every delivery while the holder keeps the folder.
            if (std::exchange(m_refusalShown, true))
                return;
            const QString line = QStringLiteral("Nie można rozpocząć sesji: %1.").arg(busy);
            addLogLine(LogId::Status, line.toStdString(), true);
            m_log.write(QStringLiteral("history-refused text=\"%1\"").arg(busy));
        }
        return;
    }
    deliver([this] { return m_port.readAvailable(); });
}

bool SessionDriver::deliveredFirst()
{
    // Bytes held for the history are not the engine's yet.
    if (m_holding || m_historyDue)
        return false;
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
        const bool wasInSession = m_engine.inSession();
        m_engine.quietElapsed();
        noteSessionBegun(wasInSession);
    });
}

void SessionDriver::onConnectionLost()
{
    // Nothing more comes from a line that has gone, and nothing may be
    // answered on it: no tick or settle may act after this.
    addLogLine(LogId::Status, ConnectionLostText, true);
    m_log.write(QStringLiteral("line-lost"));
    m_engine.lineLost();
    finishHistory();
    emit lineLost();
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

void SessionDriver::addStatusLine(const QString& line)
{
    emit logLineAdded(LogId::Status, line, true);
}

void SessionDriver::clearStatusLog()
{
    emit logCleared(LogId::Status);
    if (!m_keepStartLines)
        return;
    // The wake-up block clears the status log: what the history said at the
    // start stays in view for the session.
    m_keepStartLines = false;
    for (const QString& line : std::as_const(m_startLines))
        emit logLineAdded(LogId::Status, line, false);
    m_startLines.clear();
}

void SessionDriver::stepProgress()
{
    m_progress = ProgressSteps::next(m_progress);
    emit progressMoved(m_progress);
}

} // namespace norvane

namespace norvane {

void SessionDriver::onWakeUpBlock(bool sending, bool accepted)
{
    // A write session shows its bar from the first block on, empty.
    if (sending) {
        m_progress = 0;
        emit progressMoved(m_progress);
        emit progressShown(true);
    }
    if (accepted)
        clearStatusLog();
}

void SessionDriver::onHeaderAwaited(int held)
{
    emit logLineAdded(LogId::Record, EngineEventTexts::headerAwaited(held), false);
}

void SessionDriver::onSlotPassed(bool sending, const SlotRecord& record)
{
    if (record.shown)
        emit logLineAdded(LogId::Record, EngineEventTexts::slotRecord(sending, record), true);
    stepProgress();
}

void SessionDriver::onFileIncomplete(const std::string& name, bool partKept)
{
    addStatusLine(EngineEventTexts::fileIncomplete(name, partKept));
}

void SessionDriver::onFileShrank(const std::string& name)
{
    addStatusLine(EngineEventTexts::fileShrank(name));
}

void SessionDriver::onBytesDropped(std::size_t count)
{
    addStatusLine(EngineEventTexts::bytesDropped(count));
}

void SessionDriver::onFrameRefused(int length)
{
    addStatusLine(EngineEventTexts::frameRefused(length));
}

void SessionDriver::onFileBegun(const std::string& name, bool sending)
{
    addStatusLine(EngineEventTexts::fileBegun(name, sending));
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
    const QString fileName = QString::fromStdString(name);
    emit fileReceived(fileName, size, complete);
    if (!complete || !m_historyBegun)
        return;
    QByteArray sha256 = m_hashing.receivedFiles().value(fileName).sha256;
    // Slots out of order leave the file unhashed on the way: it is read back.
    if (sha256.isEmpty()) {
        try {
            sha256 = history::sha256File(QDir(m_folder).filePath(fileName));
        } catch (const history::HistoryError&) {
            // Unread, it counts as changed: the summary never calls it the same.
        }
    }
    emit fileStored(fileName, m_history.changeOf(fileName, sha256));
}

void SessionDriver::onFileSent(const std::string& name, std::int64_t size)
{
    m_log.write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(name)).arg(size));
    emit fileSent(QString::fromStdString(name), size);
}

// A file sent padded is told as an incomplete file is, so that both front
// ends count it so.
void SessionDriver::onFileSentShort(const std::string& name, std::int64_t size)
{
    m_log.write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(name)).arg(size));
    emit fileReceived(QString::fromStdString(name), size, false);
}

void SessionDriver::onFileMissing(const std::string& name)
{
    addStatusLine(EngineEventTexts::fileMissing(name));
    m_log.write(QStringLiteral("file-missing name=%1").arg(QString::fromStdString(name)));
    emit fileMissing(QString::fromStdString(name));
}

void SessionDriver::onSessionEnded(bool sending)
{
    addStatusLine(EngineEventTexts::sessionEnded(sending));
    m_log.write(QStringLiteral("device-end"));
    finishDeviceSession();
    emit deviceEnded();
    if (sending) {
        m_progress = 0;
        emit progressMoved(m_progress);
    }
    emit progressShown(false);
}

// The time-out leaves the engine in its file until Reset or the front end's
// end, which finish the history then.
void SessionDriver::onTimedOut()
{
    addStatusLine(EngineEventTexts::timedOut());
    m_log.write(QStringLiteral("timeout"));
    emit timedOut();
}

void SessionDriver::finishDeviceSession()
{
    finishHistory();
    // The port stays open for the device's next session: it begins its own.
    m_historyDue = m_running && !m_engine.writeMode();
}

} // namespace norvane
