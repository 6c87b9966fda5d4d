/*
 * Works the program's main window through its own buttons and measures what a session or an idle
 * port costs. Both kinds of run write the private settings, click a start button and then wait in
 * a nested event loop, so the window keeps working on the same thread. A session's course is read
 * from the lines its status log gains; a timeout, an unexpected box or a port that does not open
 * ends it as failed. The result is a StepOutcome whose problem says why ok is false.
 */
#include "bench/pc/WindowOperator.h"

#include "app/LogView.h"
#include "app/MainWindow.h"
#include "bench/pc/BoxAnswerer.h"
#include "bench/pc/IdlePty.h"
#include "bench/pc/PrivateSettings.h"
#include "bench/pc/ProcessFigures.h"
#include "serial/SerialLine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace norvane::bench {

namespace {

// The window's controls by the object names it gives them.
template <typename Part>
Part* part(const MainWindow& window, const char* name)
{
    // Gives null when no child has both this type and this name, which the compiler cannot check,
    // so a control renamed in the window must be renamed here too.
    return window.findChild<Part*>(QLatin1String(name));
}

// Compared with whole log lines, so prefix and spelling must match the log exactly.
const QString ReadEndLine = QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU");
const QString WriteEndLine = QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU");
const QString LostLine = QString::fromUtf8(ConnectionLostText);

// Waits in the event loop; every window keeps working meanwhile.
void runEventLoopFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

WindowOperator::WindowOperator(MainWindow& mainWindow, BoxAnswerer& boxes, QString workingFolder, BenchLine line)
    : m_window(mainWindow)
    , m_boxes(boxes)
    , m_folder(std::move(workingFolder))
    , m_line(line)
{
}

bool WindowOperator::waitForPath(const QString& path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        // Keeps the window alive between looks at the path; the short sleep stops the loop from
        // taking a full core.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

StepOutcome WindowOperator::runSession(bool write, const QString& link, int timeoutS)
{
    StepOutcome outcome;
    if (!waitForPath(link, 30000)) {
        outcome.problem = QStringLiteral("%1 did not appear within 30 s").arg(link);
        return outcome;
    }
    // Has to precede the click, which opens the port with these settings.
    if (!writePrivateSettings(m_folder, m_line, link, &outcome.problem))
        return outcome;

    QEventLoop loop;
    bool sawEnd = false;
    bool done = false;
    const QString endLine = write ? WriteEndLine : ReadEndLine;
    // The first caller decides the outcome and later ones are ignored; an empty problem means
    // success.
    const auto finish = [&](const QString& problem) {
        if (done)
            return;
        done = true;
        outcome.problem = problem;
        outcome.ok = problem.isEmpty();
        // Leave the handler that logged the line before anything else happens.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    // The session is over once the device has ended it and closed the line:
    // only then has every answer left the port.
    QElapsedTimer clock;
    const QMetaObject::Connection lines = connect(
        part<LogView>(m_window, "statusLog"), &LogView::linesAdded, this,
        [&](int first, int last) {
            // The signal's range includes its last row.
            for (int row = first; row <= last; ++row) {
                const QString text = part<LogView>(m_window, "statusLog")->line(row);
                if (text == endLine && !sawEnd) {
                    // Only the first end line sets endUs. A lost line after it is the expected
                    // finish, one before it a failure.
                    sawEnd = true;
                    outcome.endUs = clock.nsecsElapsed() / 1000;
                } else if (text == LostLine)
                    finish(sawEnd ? QString() : QStringLiteral("the device went away before the end of the session"));
            }
        });
    const QMetaObject::Connection boxes = connect(&m_boxes, &BoxAnswerer::unexpectedBox, this,
                                                  [&](const QString& text) { finish(QStringLiteral("box: ") + text); });
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, this,
            [&] { finish(QStringLiteral("no end of the session within %1 s").arg(timeoutS)); });

    // The probe: a stall of the window is time its timers wait beyond their due.
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceProbe;
    connect(&probe, &QTimer::timeout, this, [&] {
        // Only the wait beyond the interval counts: with a 10 ms probe, a tick after 35 ms gives a
        // stall of 25000 us.
        outcome.stallUs = std::max(outcome.stallUs, sinceProbe.nsecsElapsed() / 1000 - StallProbeMs * 1000);
        sinceProbe.start();
    });

    const ProcessFigures before = currentFigures();
    // The clocks start before the click because click() runs its handlers before it returns, and
    // their time belongs to the session.
    clock.start();
    sinceProbe.start();
    probe.start(StallProbeMs);
    (write ? part<QToolButton>(m_window, "writeButton") : part<QToolButton>(m_window, "readButton"))->click();
    if (!m_window.serialLine().isOpen())
        finish(QStringLiteral("the port did not open"));
    // finish may already have run, during the click or just above; then there is nothing to wait
    // for.
    if (!done) {
        timeout.start(timeoutS * 1000);
        loop.exec();
    }
    // Taken before Reset is pressed, so that the reset is not part of the figures.
    outcome.wallUs = clock.nsecsElapsed() / 1000;
    outcome.cpuUs = currentFigures().cpuUs - before.cpuUs;
    probe.stop();
    // These handlers refer to locals of this call, while the log and the answerer live on, so they
    // must be gone before it returns. The timers are locals themselves and take their connections
    // with them.
    disconnect(lines);
    disconnect(boxes);
    part<QToolButton>(m_window, "resetButton")->click();
    return outcome;
}

StepOutcome WindowOperator::runIdle(int seconds)
{
    StepOutcome outcome;
    IdlePty device;
    if (!device.isValid()) {
        outcome.problem = QStringLiteral("no pseudo-terminal for the idle port");
        return outcome;
    }
    if (!writePrivateSettings(m_folder, m_line, device.slavePath(), &outcome.problem))
        return outcome;

    // The answerer's timer would wake the event loop and add to the CPU time measured here. Each
    // return from here on has to resume it first.
    m_boxes.pause();
    part<QToolButton>(m_window, "writeButton")->click();
    if (!m_window.serialLine().isOpen()) {
        m_boxes.resume();
        outcome.problem = QStringLiteral("the port did not open");
        return outcome;
    }
    // Let the start of the session settle (repaints) before measuring.
    runEventLoopFor(300);
    const ProcessFigures before = currentFigures();
    QElapsedTimer clock;
    clock.start();
    runEventLoopFor(seconds * 1000);
    outcome.wallUs = clock.nsecsElapsed() / 1000;
    outcome.cpuUs = currentFigures().cpuUs - before.cpuUs;
    // Silence alone must not close the port, so a port found closed after the wait fails the step.
    outcome.ok = m_window.serialLine().isOpen();
    if (!outcome.ok)
        outcome.problem = QStringLiteral("the port closed while idle");
    // Pressed while the pseudo-terminal still exists, since device is destroyed only on return.
    part<QToolButton>(m_window, "resetButton")->click();
    m_boxes.resume();
    return outcome;
}

} // namespace norvane::bench
