#include "cli/HeadlessSession.h"

#include "cli/LineFormatText.h"
#include "platform/Console.h"
#include "session/InstructionTexts.h"
#include "session/PortOpening.h"
#include "session/SessionSettings.h"
#include "session/SessionTuning.h"
#include "session/WorkingFolderCheck.h"

#include <QDir>

#include <optional>
#include <utility>

namespace norvane::cli {

namespace {

QString portFailureLine(const QString& portName, const PortOpenFailure& failure)
{
    if (failure.reason.isEmpty())
        return failure.message;
    // The system's reason names the path it could not open already.
    if (failure.problem == PortProblem::SystemError)
        return failure.reason;
    return QStringLiteral("Nie można otworzyć portu %1: %2").arg(portName, failure.reason);
}

// Readable lines, then one line for scripts:
// "summary: command=read status=0 sessions=1 files=5 bytes=23456 seconds=12.3 incomplete=0 missing=0 partial=0
// history=20270104T224935Z" (a write session keeps nothing: history=off)
QStringList summaryLines(const SessionSummary& summary, bool writeSession, const QString& folder, ExitStatus status)
{
    const QString separator = QStringLiteral(", ");
    const QStringList partials = summary.partialsLeftBefore(folder);
    QStringList lines{
        QStringLiteral("Sesje: %1, pliki: %2 (%3 B %4), czas: %5 s")
            .arg(summary.sessions())
            .arg(summary.files())
            .arg(summary.bytes())
            .arg(SessionSummary::bytesMeaning(writeSession), summary.secondsText()),
        QStringLiteral("Niekompletne pliki: %1")
            .arg(summary.incomplete().isEmpty() ? QStringLiteral("brak") : summary.incomplete().join(separator)),
    };
    const QString folderName = QDir::toNativeSeparators(folder);
    if (writeSession) {
        lines << QStringLiteral("Folder roboczy %1").arg(folderName);
    } else {
        lines << QStringLiteral("Folder roboczy %1: %2").arg(folderName, summary.changesText());
        const QString names = summary.namesText();
        if (!names.isEmpty())
            lines << QStringLiteral("Nowe lub zmienione: %1").arg(names);
    }
    if (!summary.missing().isEmpty())
        lines << QStringLiteral("Brak w folderze roboczym: %1").arg(summary.missing().join(separator));
    if (!partials.isEmpty())
        lines << QStringLiteral("Pliki .partial z wcześniejszych sesji: %1").arg(partials.join(separator));
    if (!writeSession) {
        QString history = summary.historyText();
        history[0] = history[0].toUpper();
        lines << history;
    }
    lines << QStringLiteral("summary: command=%1 status=%2 sessions=%3 files=%4 bytes=%5 seconds=%6 incomplete=%7 "
                            "missing=%8 partial=%9 history=%10")
                 .arg(writeSession ? QStringLiteral("write") : QStringLiteral("read"))
                 .arg(toInt(status))
                 .arg(summary.sessions())
                 .arg(summary.files())
                 .arg(summary.bytes())
                 .arg(summary.secondsText())
                 .arg(summary.incomplete().size())
                 .arg(summary.missing().size())
                 .arg(partials.size())
                 .arg(writeSession ? QStringLiteral("off") : summary.historyField());
    return lines;
}

} // namespace

HeadlessSession::HeadlessSession(const SessionOptions& options, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_printer(options.writeSession ? QStringLiteral("write") : QStringLiteral("read"), options.quiet, errorIsTerminal())
    , m_setup(configureSession(m_port, options))
    , m_driver(m_port, [this](const std::function<void()>& event) {
        try {
            event();
        } catch (const std::exception& error) {
            failed(QString::fromUtf8(error.what()));
        }
    })
{
    lookUpInSettingsFile(m_setup.settingsPath, m_port);

    connect(&m_driver, &SessionDriver::bytesArrived, this, &HeadlessSession::delivered);
    connect(&m_driver, &SessionDriver::lineLost, this, &HeadlessSession::lineLost);

    connect(&m_driver, &SessionDriver::logLineAdded, this, &HeadlessSession::showLogLine);
    // Never silenced: --quiet must not hide that the old set was not kept.
    connect(&m_driver, &SessionDriver::statusWarning, this, [this](const QString& line) { m_printer.warning(line); });
    connect(&m_driver, &SessionDriver::bytesQueued, this, &HeadlessSession::lineActive);
    connect(&m_driver, &SessionDriver::fileBegun, this, &HeadlessSession::fileBegun);
    connect(&m_driver, &SessionDriver::fileProgressed, this, &HeadlessSession::fileProgressed);
    connect(&m_driver, &SessionDriver::fileReceived, this,
            [this](const QString& name, qint64, bool complete) { fileEnded(name, complete); });
    connect(&m_driver, &SessionDriver::fileSent, this,
            [this](const QString& name, qint64) { fileEnded(name, true); });
    m_summary.follow(m_driver, this);
    connect(&m_driver, &SessionDriver::deviceSessionBegun, this, [this] {
        if (!m_inSession) {
            m_inSession = true;
            m_summary.sessionBegun();
        }
    });
    connect(&m_driver, &SessionDriver::deviceEnded, this, [this] {
        m_end = SessionEndKind::DeviceEnded;
        concludeLater(ExitStatus::Success, "done");
    });
    connect(&m_driver, &SessionDriver::timedOut, this, [this] {
        m_end = SessionEndKind::TimedOut;
        concludeLater(ExitStatus::TimedOut, "timeout");
    });
    connect(&m_driver, &SessionDriver::dataFileFailed, this, [this] { m_end = SessionEndKind::DataFileFailed; });

    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(m_options.idleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, &HeadlessSession::idleTimeoutPassed);
    m_reopenTimer.setInterval(ReopenIntervalMs);
    connect(&m_reopenTimer, &QTimer::timeout, this, &HeadlessSession::tryReopen);
    connect(&m_interrupt, &InterruptSignal::interrupted, this, &HeadlessSession::interrupted);
}

ExitStatus HeadlessSession::run()
{
    if (!m_setup.error.isEmpty()) {
        m_printer.error(m_setup.error);
        return ExitStatus::UsageError;
    }
    for (const QString& warning : m_setup.warnings)
        m_printer.warning(warning);
    const ExitStatus folder = checkWorkingFolder();
    if (folder != ExitStatus::Success)
        return folder;
    if (!openPort(true))
        return ExitStatus::PortError;
    showStart();
    if (!serve()) {
        m_port.close();
        return ExitStatus::FolderError;
    }
    m_portUsed = true;
    m_loop.exec();

    for (const QString& line : summaryLines(m_summary, m_options.writeSession, m_setup.workingFolder, m_status))
        printOut(line);
    return m_status;
}

// The window's checks at a session start, before the port opens; where the
// window asks about old data files, the command line has --overwrite. A
// read session takes the folder's lock before either.
ExitStatus HeadlessSession::checkWorkingFolder()
{
    const QString& folder = m_setup.workingFolder;
    const QString problem = workingFolderProblem(folder, !m_options.writeSession);
    if (!problem.isEmpty()) {
        m_printer.error(sessionRefusedText(folder, problem) + QStringLiteral(" Podaj folder opcją --dir."));
        return ExitStatus::FolderError;
    }
    QString refusal;
    if (!m_options.writeSession && !m_driver.reserveFolder(folder, &refusal)) {
        m_printer.error(refusal);
        return ExitStatus::FolderError;
    }
    if (!m_options.writeSession && !m_options.overwrite && oldDataFilesPresent(folder)) {
        m_printer.error(QStringLiteral("Znaleziono stare pliki z danymi we wskazanym folderze (%1). "
                                       "Aby je nadpisać, dodaj --overwrite.")
                            .arg(QDir::toNativeSeparators(folder)));
        return ExitStatus::FolderError;
    }
    return ExitStatus::Success;
}

bool HeadlessSession::openPort(bool reportFailure)
{
    // The qualified name is needed: inside the class, openPort alone finds the member, which hides
    // the free function. An empty result means the port is open.
    const std::optional<PortOpenFailure> failure = norvane::openPort(m_port);
    if (failure && reportFailure)
        m_printer.error(portFailureLine(m_port.deviceName(), *failure));
    return !failure;
}

void HeadlessSession::showStart()
{
    const bool write = m_options.writeSession;
    m_printer.statusLine((write ? writeStartInstructions() : readStartInstructions()).constFirst());
    m_printer.statusLine(QStringLiteral("Port %1 (%2), folder roboczy %3.")
                             .arg(m_port.deviceName(), lineFormatText(m_port),
                                  QDir::toNativeSeparators(m_setup.workingFolder)));
    m_printer.statusLine(QStringLiteral("Wybierz w urządzeniu \"%1\"; %2")
                             .arg(deviceMenuItem(write),
                                  m_options.watch ? QStringLiteral("sesja po sesji, aż do Ctrl-C.")
                                                  : QStringLiteral("Ctrl-C przerywa.")));
}

bool HeadlessSession::serve()
{
    QString refusal;
    if (!m_driver.start(m_options.writeSession, m_setup.workingFolder,
                        readSessionTuning(m_setup.settingsPath, m_port), &refusal)) {
        m_printer.error(refusal);
        return false;
    }
    m_serving = true;
    lineActive();
    return true;
}

void HeadlessSession::serveAgain()
{
    if (serve())
        return;
    m_status = ExitStatus::FolderError;
    finish();
}

void HeadlessSession::delivered()
{
    lineActive();
}

// A terminal shows the status log's lines and keeps what it has shown; the
// record log (a line per record) and the progress bar are not shown. A line
// that does not come into view is one the window shows again after its log
// was cleared: the terminal has it already.
void HeadlessSession::showLogLine(LogId log, const QString& line, bool selectLast)
{
    if (log == LogId::Status && selectLast)
        m_printer.statusLine(line);
}

// A byte either way keeps an idle time-out away.
void HeadlessSession::lineActive()
{
    // start() on a running timer begins the interval anew: with 30000 ms, a byte at 29 s moves the
    // end to 59 s. A time-out of 0 leaves the timer off.
    if (m_serving && m_options.idleTimeoutMs > 0)
        m_idleTimer.start();
}

void HeadlessSession::fileBegun(const QString& name, bool sending)
{
    m_file.begin(name, sending);
    m_printer.progress(m_file.text());
}

void HeadlessSession::fileProgressed(qint64 length, int slotCount)
{
    m_file.advance(length, slotCount);
    m_printer.progress(m_file.text());
}

void HeadlessSession::fileEnded(const QString& name, bool complete)
{
    // An end for a file that is not the one shown is ignored, as is one that comes after
    // conclude() has closed the progress line itself.
    if (m_file.active() && m_file.name() == name) {
        m_printer.fileDone(complete ? m_file.text() : m_file.text() + QStringLiteral(" – niekompletny"));
        m_file.end();
    }
}

void HeadlessSession::idleTimeoutPassed()
{
    // Between the sessions of --watch the device may take as long as it likes.
    if (m_options.watch && !m_inSession) {
        m_idleTimer.start();
        return;
    }
    m_printer.error(QStringLiteral("Przez %1 s nie przeszedł przez linię żaden bajt.")
                        .arg(QString::number(m_options.idleTimeoutMs / 1000.0)));
    conclude(ExitStatus::Idle, "idle-timeout");
}

void HeadlessSession::interrupted()
{
    m_printer.error(QStringLiteral("Przerwano."));
    // While a lost port is awaited nothing is being served; m_status then keeps what the earlier
    // sessions left, PortError if the loss came within one.
    if (!m_serving) {
        finish();
        return;
    }
    conclude(ExitStatus::Interrupted, "interrupt");
}

// The driver has shown the loss and told the engine already.
void HeadlessSession::lineLost()
{
    m_end = SessionEndKind::LineLost;
    conclude(ExitStatus::PortError, "line-lost");
}

// An error escaped the engine (a data file that cannot be written or read).
// No operator is there to look at it and press Reset: the session ends.
void HeadlessSession::failed(const QString& message)
{
    m_printer.error(message + QLatin1Char('.'));
    concludeLater(ExitStatus::SessionError, "error");
}

void HeadlessSession::tryReopen()
{
    // Silent on failure, since this is tried each second until the device is back.
    if (!openPort(false))
        return;
    m_reopenTimer.stop();
    m_printer.statusLine(QStringLiteral("Port %1 otwarty ponownie.").arg(m_port.deviceName()));
    serveAgain();
}

void HeadlessSession::concludeLater(ExitStatus outcome, const char* how)
{
    // how is captured as a bare pointer and read later, so callers have to pass a string literal.
    QMetaObject::invokeMethod(this, [this, outcome, how] { conclude(outcome, how); }, Qt::QueuedConnection);
}

void HeadlessSession::conclude(ExitStatus outcome, const char* how)
{
    if (!m_serving)
        return;
    m_idleTimer.stop();
    const bool stop = !m_options.watch || outcome == ExitStatus::Interrupted;
    if (stop) {
        // The device waits for the last answer (ACK, or the time-out's EOT).
        if (outcome == ExitStatus::Success || outcome == ExitStatus::TimedOut)
            m_port.waitForWritten(SerialLine::WriteTimeoutMs);
        m_port.close();
    }
    // After the device's end the engine is back at state 0 by itself and the
    // next session of --watch may follow at once; any other end is a Reset.
    if (stop || outcome != ExitStatus::Success) {
        m_driver.endSession(how);
        m_serving = false;
    }
    if (m_file.active()) {
        m_printer.fileDone(m_file.text() + QStringLiteral(" – nie dokończono"));
        m_file.end();
    }
    // Below the generation's line, which the end above has shown.
    if (m_end)
        m_printer.statusLine(commandNextStep(*std::exchange(m_end, std::nullopt), m_options.writeSession, m_options.watch));
    if (m_inSession) {
        if (outcome == ExitStatus::Success && m_summary.incompleteInSession())
            outcome = ExitStatus::SessionError;
        m_summary.sessionEnded();
        m_inSession = false;
        if (outcome != ExitStatus::Success)
            m_status = outcome;
    } else if (!m_options.watch) {
        m_status = outcome;
    }

    if (stop) {
        finish();
    } else if (outcome == ExitStatus::PortError) {
        m_printer.statusLine(QStringLiteral("Czekam na port %1...").arg(m_port.deviceName()));
        m_reopenTimer.start();
    } else if (!m_serving) {
        serveAgain();
    }
}

void HeadlessSession::finish()
{
    m_reopenTimer.stop();
    m_idleTimer.stop();
    m_port.close();
    m_loop.quit();
}

} // namespace norvane::cli
