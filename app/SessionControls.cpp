/*
 * Runs the operator's session commands and turns the session driver's signals into log lines,
 * progress and a call for attention. A start checks the folder, opens the port, locks the commands
 * and only then starts the driver; a read also reserves the folder and may ask about old data
 * first. When a session ends by itself the commands stay locked until a reset unlocks them.
 * m_summaryState goes from None to Running to Ended and decides whether a summary is due, and
 * m_writeSession selects the wording. Clearing the logs has to come before the lines that must
 * remain visible.
 */
#include "app/SessionControls.h"

#include "app/LogView.h"
#include "app/MessageBoxes.h"
#include "app/WindowAttention.h"
#include "app/PacedProgress.h"
#include "serial/SerialLine.h"
#include "session/InstructionTexts.h"
#include "session/NextStepTexts.h"
#include "session/PortOpening.h"
#include "session/SessionDriver.h"
#include "session/SessionTuning.h"
#include "session/WorkingFolderCheck.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>

#include <optional>
#include <utility>

namespace norvane {

namespace {

// The port's receive held for as long as it lives.
class ScopedReceiveHeld {
public:
    explicit ScopedReceiveHeld(SerialLine& port)
        : m_port(port)
    {
        m_port.setReceiveHeld(true);
    }
    // Runs on each way out of the scope, so an early return cannot leave the port's receive held.
    ~ScopedReceiveHeld() { m_port.setReceiveHeld(false); }
    ScopedReceiveHeld(const ScopedReceiveHeld&) = delete;
    ScopedReceiveHeld& operator=(const ScopedReceiveHeld&) = delete;

private:
    SerialLine& m_port;
};

} // namespace

SessionControls::SessionControls(SerialLine& port, SessionDriver& session, Parts parts, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_session(session)
    , m_parts(std::move(parts))
{
    connect(&m_session, &SessionDriver::logLineAdded, this, &SessionControls::addLogLine);
    // Selecting the warning's line moves the log to it, even if the operator had scrolled away.
    connect(&m_session, &SessionDriver::statusWarning, this,
            [this](const QString& line) { addLogLine(LogId::Status, line, true); });
    connect(&m_session, &SessionDriver::logCleared, this, [this](LogId log) { logView(log)->clear(); });
    connect(&m_session, &SessionDriver::progressMoved, m_parts.progress, &PacedProgress::setValue);
    connect(&m_session, &SessionDriver::progressShown, m_parts.progress->bar(), &QProgressBar::setVisible);
    connect(&m_session, &SessionDriver::keepingProgressed, this, [this](int done, int total) {
        const int range = m_parts.progress->bar()->maximum();
        // Scales to the bar's range in 64 bits, as done times range could overflow an int. With a
        // range of 100, 3 of 12 gives 25; a total of 0 gives 0 instead of a division by zero.
        m_parts.progress->setValue(total > 0 ? int(qint64(done) * range / total) : 0);
    });

    // Qt calls direct slots in the order they were connected, so what follow() connects runs
    // before the handlers below that print the summary.
    m_summary.follow(m_session, this);
    connect(&m_session, &SessionDriver::deviceSessionBegun, this, &SessionControls::deviceSessionBegun);
    connect(&m_session, &SessionDriver::deviceEnded, this, [this] {
        endSummary();
        showEnd(SessionEndKind::DeviceEnded);
    });
    connect(&m_session, &SessionDriver::lineLost, this, [this] {
        endSummary();
        showEnd(SessionEndKind::LineLost);
    });
    // A timeout leaves the summary Running: it is closed and shown later, by the device's end, a
    // lost line or a reset.
    connect(&m_session, &SessionDriver::timedOut, this, [this] { showEnd(SessionEndKind::TimedOut); });
    connect(&m_session, &SessionDriver::fileBegun, this, &SessionControls::fileBegun);
    // Each length is one more piece, not a total: 512 and then 128 shows 640 B.
    connect(&m_session, &SessionDriver::fileProgressed, this, [this](qint64 length) {
        m_fileBytes += length;
        showFileProgress();
    });
    // The error's box calls the operator back already.
    connect(&m_session, &SessionDriver::dataFileFailed, this, [this] {
        clearFileProgress();
        // The exchange sets the flag and returns its old value, so only the first failed file of a
        // session adds the next step. showSessionStarted clears the flag.
        if (!std::exchange(m_dataFileFailureShown, true))
            showNextStep(windowNextStep(SessionEndKind::DataFileFailed, m_writeSession));
    });
    m_parts.progress->bar()->setTextVisible(true);
    clearFileProgress();
}

// The only place that sets Running. A session reset before the device has begun therefore prints
// no summary. File numbers start again, so the next file is 1.
void SessionControls::deviceSessionBegun()
{
    m_summary = SessionSummary();
    m_summary.sessionBegun();
    m_summaryState = Summary::Running;
    m_fileNumber = 0;
    clearFileProgress();
}

// Acts only on Running, so a second end signal neither closes the summary again nor repeats its
// line.
void SessionControls::endSummary()
{
    if (m_summaryState != Summary::Running)
        return;
    m_summary.sessionEnded();
    m_summaryState = Summary::Ended;
    showSummary();
}

void SessionControls::showSummary()
{
    addLogLine(LogId::Status, m_summary.statusLine(m_writeSession, m_parts.workingFolderEdit->text()), true);
}

// Comes after endSummary where both are called, which leaves the advice as the last, selected line
// below the summary.
void SessionControls::showEnd(SessionEndKind end)
{
    clearFileProgress();
    showNextStep(windowNextStep(end, m_writeSession));
    m_parts.attention->request();
}

void SessionControls::showNextStep(const QString& line)
{
    addLogLine(LogId::Status, line, true);
}

void SessionControls::fileBegun(const QString& name)
{
    ++m_fileNumber;
    m_fileName = name;
    m_fileBytes = 0;
    showFileProgress();
}

void SessionControls::showFileProgress()
{
    m_parts.progress->setFormat(
        QStringLiteral("Plik %1: %2 – %3 B").arg(m_fileNumber).arg(m_fileName).arg(m_fileBytes));
}

void SessionControls::clearFileProgress()
{
    m_parts.progress->setFormat(QString());
}

void SessionControls::setSessionLocked(bool locked)
{
    for (QAction* command : m_parts.lockedBySession)
        command->setEnabled(!locked);
}

// Checked before the port opens: a session that cannot store or find its
// files never starts.
bool SessionControls::workingFolderUsable(bool readSession)
{
    const QString folder = m_parts.workingFolderEdit->text();
    const QString problem = workingFolderProblem(folder, readSession);
    if (problem.isEmpty())
        return true;
    showWorkingFolderError(m_parts.owner, sessionRefusedText(folder, problem));
    return false;
}

bool SessionControls::openSessionPort()
{
    // An empty result means the port is open. From then on the caller must close it if the session
    // does not start.
    const std::optional<PortOpenFailure> failure = openPort(m_port);
    if (failure)
        showPortOpenError(m_parts.owner, m_port.deviceName(), *failure);
    return !failure;
}

void SessionControls::showSessionStarted(const QStringList& instructions)
{
    // Forgets the previous session's summary, or a reset before the device answers would print it
    // again.
    m_summaryState = Summary::None;
    m_dataFileFailureShown = false;
    clearFileProgress();
    setSessionLocked(true);
    m_parts.progress->bar()->show();
    m_parts.statusLog->clear();
    m_parts.statusLog->addItems(instructions);
}

void SessionControls::startReadSession()
{
    // An open port means a session is under way, so a second start does nothing.
    if (m_port.isOpen() || !workingFolderUsable(true))
        return;
    // Another holder of the folder refuses the session before anything is
    // asked; the lock taken here is the one the session holds.
    QString refusal;
    if (!m_session.reserveFolder(m_parts.workingFolderEdit->text(), &refusal)) {
        showFolderBusyError(m_parts.owner, refusal);
        return;
    }
    // Gives the folder back on each early return below, such as a port that does not open or a
    // refused overwrite, until dismissed.
    auto unreserved = qScopeGuard([this] { m_session.releaseFolder(); });
    if (!openSessionPort())
        return;
    {
        // Bytes that come while the question is open wait in the port until
        // the session direction is set.
        ScopedReceiveHeld receiveHeld(m_port);
        if (oldDataFilesPresent(m_parts.workingFolderEdit->text())) {
            if (!askOverwriteOldData(m_parts.owner)) {
                m_port.close();
                cancelSessionStart();
                // Written after cancelSessionStart, which clears the status log and would wipe
                // this line.
                showNextStep(oldDataKeptNextStep());
                return;
            }
            // The device may have gone while the question was open: a session
            // on a closed port would wait for nothing.
            if (!m_port.isOpen()) {
                cancelSessionStart();
                showConnectionLost();
                showNextStep(windowNextStep(SessionEndKind::LineLost, false));
                return;
            }
        }
    }
    // Releasing the hold only queues a delivery, and the session holds the
    // bytes again before the event loop runs it, until the folder's
    // generation is kept.
    m_writeSession = false;
    showSessionStarted(readStartInstructions());
    // From here the reservation belongs to the session about to start, so leaving this method must
    // not release it.
    unreserved.dismiss();
    const SessionTuning tuning = readSessionTuning(settingsFilePath(), m_port);
    if (!m_session.start(false, m_parts.workingFolderEdit->text(), tuning, &refusal)) {
        // The commands are already locked and the port is open; the reset undoes both before the
        // box waits for an answer.
        resetSession();
        showFolderBusyError(m_parts.owner, refusal);
    }
}

void SessionControls::startWriteSession()
{
    // Evaluated left to right: the port is opened only after the folder has passed, so a refused
    // folder leaves no port to close.
    if (m_port.isOpen() || !workingFolderUsable(false) || !openSessionPort())
        return;
    m_writeSession = true;
    showSessionStarted(writeStartInstructions());
    QString refusal;
    m_session.start(true, m_parts.workingFolderEdit->text(), readSessionTuning(settingsFilePath(), m_port),
                    &refusal);
}

// Does not unlock the commands, because it is called only before showSessionStarted locks them.
// Closing the port is left to the caller.
void SessionControls::cancelSessionStart()
{
    clearFileProgress();
    m_parts.progress->setValue(0);
    m_parts.progress->applyNow();
    m_parts.progress->bar()->hide();
    showIdleState();
}

void SessionControls::resetSession()
{
    if (m_port.isOpen())
        m_port.close();
    clearFileProgress();
    m_parts.progress->setValue(0);
    m_parts.progress->applyNow();
    m_parts.progress->bar()->hide();
    setSessionLocked(false);
    showIdleState();
    // Below the idle lines and the files the session left incomplete.
    if (m_summaryState == Summary::Running) {
        m_summary.sessionEnded();
        m_summaryState = Summary::Ended;
    }
    // Also true for a session that ended earlier: its summary was in the log just cleared, so it
    // is printed again. The state stays Ended, and a further reset repeats the line until a new
    // session starts.
    if (m_summaryState == Summary::Ended)
        showSummary();
}

// With no file under way there is nothing to cut, and the answer is true without a question.
bool SessionControls::mayCutTransfer(const QString& file)
{
    if (file.isEmpty())
        return true;
    // Closing from the taskbar asks while the window is behind.
    m_parts.attention->request();
    return askCutTransfer(m_parts.owner, file);
}

bool SessionControls::requestReset()
{
    // Read before the reset returns the session to idle, since the name is still needed afterwards
    // to decide on the next step.
    const QString file = m_session.fileUnderWay();
    if (!mayCutTransfer(file))
        return false;
    resetSession();
    if (!file.isEmpty())
        showNextStep(transferCutNextStep(m_writeSession));
    return true;
}

bool SessionControls::requestClose()
{
    // False means the operator kept the transfer, and neither port nor session has been touched.
    if (!mayCutTransfer(m_session.fileUnderWay()))
        return false;
    finishOnClose();
    return true;
}

void SessionControls::showIdleState()
{
    m_parts.statusLog->clear();
    m_parts.statusLog->addItems(idleInstructions());
    m_parts.recordLog->clear();
    // Comes after the clearing, so that lines the session adds on its way to idle stay visible
    // below the instructions.
    m_session.returnToIdle();
}

void SessionControls::finishOnClose()
{
    if (m_port.isOpen())
        m_port.close();
    m_session.endAtWindowClose();
}

void SessionControls::showConnectionLost()
{
    addLogLine(LogId::Status, QString::fromUtf8(ConnectionLostText), true);
}

LogView* SessionControls::logView(LogId log) const
{
    // Any log other than Status is taken to be the record log.
    return log == LogId::Status ? m_parts.statusLog : m_parts.recordLog;
}

void SessionControls::addLogLine(LogId log, const QString& line, bool selectLast)
{
    LogView* view = logView(log);
    view->addItem(line);
    if (selectLast)
        view->setCurrentRow(view->count() - 1);
}

} // namespace norvane
