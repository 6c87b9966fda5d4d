#pragma once

#include "cli/ExitStatus.h"
#include "cli/FileProgress.h"
#include "cli/SessionOptions.h"
#include "cli/SessionPrinter.h"
#include "cli/SessionSetup.h"
#include "platform/InterruptSignal.h"
#include "serial/SerialLine.h"
#include "session/NextStepTexts.h"
#include "session/SessionDriver.h"
#include "session/SessionSummary.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <optional>

namespace norvane::cli {

// `norvane read` and `norvane write`: the window's "Odczyt" and "Zapis"
// without a window, on the same port, session driver and engine, with the
// same checks before the port opens. The command ends with the device's end
// of the session, the time-out's EOT, an idle line or Ctrl-C (which ends a
// session as Reset does); with --watch it serves session after session until
// Ctrl-C, opening the port again when its device comes back.
class HeadlessSession : public QObject {
    Q_OBJECT
public:
    explicit HeadlessSession(const SessionOptions& options, QObject* parent = nullptr);

    // Runs the command to its end.
    ExitStatus run();

    // How long the port is looked at again for a device that went away.
    static constexpr int ReopenIntervalMs = 1000;

private:
    ExitStatus checkWorkingFolder();
    bool openPort(bool reportFailure);
    void showStart();
    // The port is open: the driver waits for the device's wake-up block.
    // False, said, when another holds the working folder.
    bool serve();
    // The same in the running command (--watch), which ends with status 4.
    void serveAgain();

    void delivered();
    void showLogLine(LogId log, const QString& line, bool selectLast);
    void lineActive();
    void fileBegun(const QString& name, bool sending);
    void fileProgressed(qint64 length, int slotCount);
    void fileEnded(const QString& name, bool complete);
    void idleTimeoutPassed();
    void interrupted();
    void lineLost();
    void failed(const QString& message);
    void tryReopen();

    // A session (or, before one, the wait for it) has ended with outcome;
    // how names the reason in the session log. Without --watch, and after
    // Ctrl-C, the command ends here.
    void conclude(ExitStatus outcome, const char* how);
    // The same once the engine's call that led here has returned, so that
    // the answer it queues after telling the end is already in the port.
    void concludeLater(ExitStatus outcome, const char* how);
    void finish();

    SessionOptions m_options;
    SessionPrinter m_printer;
    SerialLine m_port;
    SessionSetup m_setup;
    SessionDriver m_driver;
    FileProgress m_file;
    SessionSummary m_summary;
    InterruptSignal m_interrupt;
    QTimer m_idleTimer;
    QTimer m_reopenTimer;
    QEventLoop m_loop;
    bool m_serving = false;   // the port is open and the driver started
    bool m_inSession = false; // the device's wake-up block was taken, its session not yet ended
    bool m_portUsed = false;  // the port opened: the command gives a summary
    ExitStatus m_status = ExitStatus::Success;
    // What ended the session, for its next-step line; none for Ctrl-C and
    // the idle time-out, which the operator chose.
    std::optional<SessionEndKind> m_end;
};

} // namespace norvane::cli
