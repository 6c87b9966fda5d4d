#pragma once

#include "engine/EngineHost.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace norvane::test {

// One call of writeByte or writeString, with the bytes it carried.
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
    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void addLogLine(LogId log, const std::string& line, bool selectLast) override;
    void clearLog(LogId log) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    void setProgressVisible(bool visible) override;
    void setTimerArmed(bool armed) override;
    void setQuietWait(QuietWait wait) override;

    // Forgets what has been recorded so far and keeps the widgets' state
    // (log contents, bar, timer), so each step can be checked alone.
    void forget();

    // The port calls, one entry per call: "writeByte 15", "writeString 06",
    // and "writeString 512 B" for longer strings (their bytes are in writes).
    QStringList calls() const;
    // What a log shows now, and with which selection flag each line was added.
    QStringList lines(LogId log) const;
    QList<bool> selections(LogId log) const;
    // The lines added since the last forget(), in order.
    QStringList addedLines(LogId log) const;
    QList<bool> addedSelections(LogId log) const;

    // writeString throws, queuing nothing, this many times from now on, as
    // the port does when its write queue stays full.
    int failingWrites = 0;

    QList<PortWrite> writes;
    QByteArray line; // every byte written, in order

    QList<LogEntry> status; // what the status log shows; clearLog empties it
    QList<LogEntry> record;
    int statusClears = 0;
    int recordClears = 0;
    // Lines added since the last forget(), whether cleared since or not.
    QList<LogEntry> statusAdded;
    QList<LogEntry> recordAdded;

    int position = 0;
    bool progressVisible = false;
    QList<int> positionsSet;
    QList<bool> visibilitySet;

    bool timerArmed = false;
    QList<bool> timerCalls;
    QuietWait quietWait = QuietWait::None;
    QList<QuietWait> quietStarts; // waits started since the last forget()
    bool waitsForQuiet() const { return quietWait != QuietWait::None; }

};

} // namespace norvane::test

Q_DECLARE_METATYPE(norvane::QuietWait)
