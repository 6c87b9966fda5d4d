#pragma once

#include "bench/pc/BenchOptions.h"

#include <QObject>
#include <QString>

namespace norvane {
class MainWindow;
}

namespace norvane::bench {

class BoxAnswerer;

struct StepOutcome {
    bool ok = false;
    QString problem;      // why not, when not ok
    long long wallUs = 0; // from the click to the end of the step
    long long endUs = 0;  // a session: from the click to its end-of-session line
    long long cpuUs = 0;  // the process's CPU time over the same span
    // A session: the longest the event loop went without running a timer
    // due every StallProbeMs, beyond that interval.
    long long stallUs = 0;
};

inline constexpr int StallProbeMs = 10;

// Works the main window through its toolbar buttons, as an operator would.
class WindowOperator : public QObject {
    Q_OBJECT
public:
    WindowOperator(MainWindow& mainWindow, BoxAnswerer& boxes, QString workingFolder, BenchLine line);

    // Starts a read (Odczyt) or write (Zapis) session on the device at link,
    // waits until the device has ended it and gone away, then presses Reset.
    StepOutcome runSession(bool write, const QString& link, int timeoutS);

    // Starts a write session on a device that stays silent and measures the
    // CPU time the program uses over that many seconds, then presses Reset.
    StepOutcome runIdle(int seconds);

private:
    bool waitForPath(const QString& path, int timeoutMs);

    MainWindow& m_window;
    BoxAnswerer& m_boxes;
    QString m_folder;
    BenchLine m_line;
};

} // namespace norvane::bench
