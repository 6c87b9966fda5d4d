#pragma once

#include "tools/norvane-device/SaveSession.h"
#include "tools/norvane-device/SessionReport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace norvane::device {

// What one run did, for the summary on stdout.
struct RunSummary {
    QString command; // "save" or "load"
    int status = 0;  // the exit status
    SessionReport report;
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    // What the line itself needed: every byte both ways at the character
    // time, the device's own waits and the line model's hand-over delays.
    std::chrono::nanoseconds lineTime{0};
    QStringList missing;
    std::optional<TimeoutObservation> timeout;
};

// Lines for a reader: counts, turnaround in ms with microsecond precision,
// messages per second, the time-out seen, the missing names.
QStringList readableSummary(const RunSummary &summary);

// One line of key=value pairs for scripts, starting with "summary:";
// durations in whole microseconds.
QString machineSummary(const RunSummary &summary);

} // namespace norvane::device
