#pragma once

#include "engine/EngineHost.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace norvane::test {

// One call of WriteByte or WriteString, with the bytes it carried.
struct PortWrite {
    enum Kind { Byte, String };
    Kind kind;
    QByteArray bytes;
};

struct LogEntry {
    QString text;
    bool selectLast;
};

// Stands in for the main window: keeps everything the engine does to the port
// and the widgets, in order, so that a test can check what a message caused.
class RecordingHost : public EngineHost {
public:
    void WriteByte(std::uint8_t byte) override;
    void WriteString(const std::string& bytes) override;
    void AddLogLine(LogId log, const std::string& line, bool selectLast) override;
    void ClearLog(LogId log) override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void SetTimerArmed(bool armed) override;
    void SetSettleArmed(bool armed) override;
    std::string WorkingFolder() const override;

    // Forgets what has been recorded so far and keeps the widgets' state
    // (log contents, bar, timer, folder), so each step can be checked alone.
    void forget();

    // The port calls, one entry per call: "WriteByte 15", "WriteString 06",
    // and "WriteString 512 B" for longer strings (their bytes are in writes).
    QStringList calls() const;
    // What a log shows now, and with which selection flag each line was added.
    QStringList lines(LogId log) const;
    QList<bool> selections(LogId log) const;
    // The lines added since the last forget(), in order.
    QStringList addedLines(LogId log) const;
    QList<bool> addedSelections(LogId log) const;

    QList<PortWrite> writes;
    QByteArray line; // every byte written, in order

    QList<LogEntry> status; // what the status log shows; ClearLog empties it
    QList<LogEntry> record;
    int statusClears = 0;
    int recordClears = 0;
    // Lines added since the last forget(), whether cleared since or not.
    QList<LogEntry> statusAdded;
    QList<LogEntry> recordAdded;

    int progressPosition = 0;
    bool progressVisible = false;
    QList<int> positionsSet;
    QList<bool> visibilitySet;

    bool timerArmed = false;
    QList<bool> timerCalls;
    bool settleArmed = false;
    int settleStarts = 0; // arming calls since the last forget()

    QString workingFolder;
};

} // namespace norvane::test
