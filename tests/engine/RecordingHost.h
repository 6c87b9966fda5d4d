#pragma once

#include "engine/EngineHost.h"
#include "session/LogId.h"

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

struct ReceivedFile {
    QString name;
    qint64 size;
    bool complete;
    bool operator==(const ReceivedFile& other) const
    {
        return name == other.name && size == other.size && complete == other.complete;
    }
};

struct LogEntry {
    QString text;
    bool selectLast;
};

// Stands in for the session driver and the main window: keeps everything the
// engine does to the port and, with the driver's texts and progress steps,
// what its events show, in order, so that a test can check what a message
// caused.
class RecordingHost : public EngineHost {
public:
    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void setTimerArmed(bool armed) override;
    void setQuietWait(QuietWait wait) override;

    void onWakeUpBlock(bool sending, bool accepted) override;
    void onHeaderAwaited(int held) override;
    void onFileBegun(const std::string& name, bool sending) override;
    void onSlotPassed(bool sending, const SlotRecord& record) override;
    void onFileIncomplete(const std::string& name, bool partKept) override;
    void onFileShrank(const std::string& name) override;
    void onFileMissing(const std::string& name) override;
    void onSessionEnded(bool sending) override;
    void onResponseRetried(int retry) override;
    void onTimedOut() override;
    void onBytesDropped(std::size_t count) override;
    void onFrameRefused(int length) override;

    // What a front end shows before the engine's events: a line, or the bar.
    void addLogLine(LogId log, const QString& line, bool selectLast);
    void setProgressPosition(int position);
    void setProgressVisible(bool visible);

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
    QList<int> retries;           // the time-out's retries since the last forget()
    bool waitsForQuiet() const { return quietWait != QuietWait::None; }

    // What became of the files: each received one, and each one sent whole
    // or short as "NAME SIZE".
    QList<ReceivedFile> received;
    QStringList sent;
    QStringList sentShort;
    void onFileReceived(const std::string& name, std::int64_t size, bool complete) override;
    void onFileSent(const std::string& name, std::int64_t size) override;
    void onFileSentShort(const std::string& name, std::int64_t size) override;

private:
    void clearStatusLog();
};

} // namespace norvane::test

Q_DECLARE_METATYPE(norvane::QuietWait)
