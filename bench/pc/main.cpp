// Drives the program's own windows through sessions on the offscreen platform
// and reports what the process used; see benchUsage.
#include "app/CenterOnDesktop.h"
#include "app/MainWindow.h"
#include "app/FolderDialog.h"
#include "app/PortDialog.h"
#include "app/ProgramIcon.h"
#include "bench/pc/BenchOptions.h"
#include "bench/pc/BoxAnswerer.h"
#include "bench/pc/PrivateSettings.h"
#include "bench/pc/ProcessFigures.h"
#include "bench/pc/WindowOperator.h"

#include <QApplication>
#include <QTextStream>

using namespace norvane;
using namespace norvane::bench;

namespace {

// Gives the word printed after "step=". The switch has no default, so the empty string at the end
// covers only a value outside the four kinds.
QString stepName(BenchStep::Kind kind)
{
    switch (kind) {
    case BenchStep::Read: return QStringLiteral("read");
    case BenchStep::Write: return QStringLiteral("write");
    case BenchStep::Idle: return QStringLiteral("idle");
    case BenchStep::Figures: return QStringLiteral("figures");
    }
    return {};
}

} // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while the application object is constructed, so this must come
    // first. A non-empty value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The application object as the program's entry point sets it up.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvane"));
    QApplication::setWindowIcon(programIcon());

    QTextStream out(stdout);
    QTextStream err(stderr);
    QString error;
    const std::optional<BenchOptions> options = parseBenchOptions(QApplication::arguments(), &error);
    if (!options) {
        // Status 2 means that no step ran, either for bad options or for settings that could not
        // be written; a failed step gives 1.
        err << "norvane-bench-pc: " << error << Qt::endl << benchUsage();
        return 2;
    }
    // The start-up reads the working folder from the settings file.
    if (!writePrivateSettings(options->folder, options->line, QString(), &error)) {
        err << "norvane-bench-pc: " << error << Qt::endl;
        return 2;
    }

    MainWindow mainWindow;
    // Declared after the main window they are given, so the dialogs are destroyed before it.
    FolderDialog folderDialog(&mainWindow);
    PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);
    centerOnDesktop(&mainWindow);
    mainWindow.show();
    // Handles the events that showing the window has queued before the first step is timed.
    QApplication::processEvents();

    BoxAnswerer boxes;
    WindowOperator driver(mainWindow, boxes, options->folder, options->line);
    int status = 0;
    // The steps share one process and one window, so a figures step placed after sessions shows
    // what those sessions left behind.
    for (const BenchStep& step : options->steps) {
        out << "pc: step=" << stepName(step.kind);
        if (step.kind == BenchStep::Figures) {
            // The first snapshot must precede returnFreeMemory, since the two resident sizes are
            // printed side by side. Only vmrss_trimmed_kb comes from the second.
            const ProcessFigures now = currentFigures();
            returnFreeMemory();
            const ProcessFigures trimmed = currentFigures();
            out << " label=" << step.value << " fds=" << now.openFds << " threads=" << now.threads
                << " vmrss_kb=" << now.vmRssKb << " vmrss_trimmed_kb=" << trimmed.vmRssKb
                << " heap_kb=" << now.heapKb
                << " maxrss_kb=" << now.maxRssKb << Qt::endl;
            continue;
        }
        // The value's meaning depends on the kind: seconds for idle, the device link for a
        // session, a label for figures. An idle value that is not a number becomes 0 through
        // toInt.
        const StepOutcome outcome = step.kind == BenchStep::Idle
            ? driver.runIdle(step.value.toInt())
            : driver.runSession(step.kind == BenchStep::Write, step.value, options->sessionTimeoutS);
        out << " ok=" << (outcome.ok ? 1 : 0) << " wall_us=" << outcome.wallUs;
        // End and stall times are measured for sessions alone, so an idle line goes straight from
        // wall_us to cpu_us.
        if (step.kind != BenchStep::Idle)
            out << " end_us=" << outcome.endUs;
        out << " cpu_us=" << outcome.cpuUs;
        if (step.kind != BenchStep::Idle)
            out << " stall_us=" << outcome.stallUs;
        if (!outcome.ok)
            out << " problem=\"" << outcome.problem << '"';
        out << Qt::endl;
        // The first failure skips the remaining steps, but the closing line is still printed, with
        // status=1.
        if (!outcome.ok) {
            status = 1;
            break;
        }
    }
    out << "pc: maxrss_kb=" << currentFigures().maxRssKb << " status=" << status << Qt::endl;
    mainWindow.close();
    return status;
}
