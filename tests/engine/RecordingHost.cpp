/*
 * Records the engine's port and timer calls and turns its events into log lines and bar steps with
 * the texts of EngineEventTexts and the steps of ProgressSteps. Two kinds of state run side by
 * side: what the log and the bar show now, and what was added since the last forget. An event
 * handler reaches both through addLogLine and the progress setters, so a test can check one step
 * alone or the state after many.
 */
#include "RecordingHost.h"

#include "session/EngineEventTexts.h"
#include "session/ProgressSteps.h"

#include <stdexcept>

namespace norvane::test {

void RecordingHost::writeByte(std::uint8_t byte)
{
    const QByteArray bytes(1, static_cast<char>(byte));
    writes.append({PortWrite::Byte, bytes});
    line += bytes;
}

void RecordingHost::writeString(const std::string& bytes)
{
    // The throw comes before both appends, so a failed write leaves no trace in writes or line.
    // With failingWrites at 2, two calls throw and the third is recorded; writeByte ignores the
    // counter.
    if (failingWrites > 0) {
        --failingWrites;
        throw std::runtime_error("Output buffer is full. Please check comm status.");
    }
    // The explicit size keeps zero bytes inside the string, and the constructor copies them, so
    // the record outlives the caller's buffer.
    const QByteArray copy(bytes.data(), static_cast<qsizetype>(bytes.size()));
    writes.append({PortWrite::String, copy});
    line += copy;
}

void RecordingHost::addLogLine(LogId log, const QString& line, bool selectLast)
{
    const LogEntry entry{line, selectLast};
    (log == LogId::Status ? status : record).append(entry);
    (log == LogId::Status ? statusAdded : recordAdded).append(entry);
}

// statusAdded keeps its lines here, so a test can still see a line that was added and then cleared
// within one step.
void RecordingHost::clearStatusLog()
{
    status.clear();
    ++statusClears;
}

void RecordingHost::onWakeUpBlock(bool sending, bool accepted)
{
    // The two conditions are independent: a block refused while sending still shows the bar at 0
    // but leaves the old status lines standing.
    if (sending) {
        setProgressPosition(0);
        setProgressVisible(true);
    }
    if (accepted)
        clearStatusLog();
}

void RecordingHost::onHeaderAwaited(int held)
{
    addLogLine(LogId::Record, EngineEventTexts::headerAwaited(held), false);
}

void RecordingHost::onFileBegun(const std::string& name, bool sending)
{
    addLogLine(LogId::Status, EngineEventTexts::fileBegun(name, sending), true);
}

void RecordingHost::onSlotPassed(bool sending, const SlotRecord& slot)
{
    if (slot.shown)
        addLogLine(LogId::Record, EngineEventTexts::slotRecord(sending, slot), true);
    // The bar moves on for a slot that is not shown as well, and each step starts from the current
    // position.
    setProgressPosition(ProgressSteps::next(position));
}

void RecordingHost::onFileIncomplete(const std::string& name, bool partKept)
{
    addLogLine(LogId::Status, EngineEventTexts::fileIncomplete(name, partKept), true);
}

void RecordingHost::onFileShrank(const std::string& name)
{
    addLogLine(LogId::Status, EngineEventTexts::fileShrank(name), true);
}

void RecordingHost::onFileMissing(const std::string& name)
{
    addLogLine(LogId::Status, EngineEventTexts::fileMissing(name), true);
}

void RecordingHost::onSessionEnded(bool sending)
{
    addLogLine(LogId::Status, EngineEventTexts::sessionEnded(sending), true);
    // After receiving, the bar is hidden with its position left where the last slot put it.
    if (sending)
        setProgressPosition(0);
    setProgressVisible(false);
}

void RecordingHost::onResponseRetried(int retry)
{
    retries << retry;
}

void RecordingHost::onTimedOut()
{
    addLogLine(LogId::Status, EngineEventTexts::timedOut(), true);
}

void RecordingHost::onBytesDropped(std::size_t count)
{
    addLogLine(LogId::Status, EngineEventTexts::bytesDropped(count), true);
}

void RecordingHost::onFrameRefused(int length)
{
    addLogLine(LogId::Status, EngineEventTexts::frameRefused(length), true);
}

void RecordingHost::onFileReceived(const std::string& name, std::int64_t size, bool complete)
{
    received.append({QString::fromStdString(name), size, complete});
}

void RecordingHost::onFileSent(const std::string& name, std::int64_t size)
{
    sent << QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(size);
}

void RecordingHost::onFileSentShort(const std::string& name, std::int64_t size)
{
    sentShort << QStringLiteral("%1 %2").arg(QString::fromStdString(name)).arg(size);
}

void RecordingHost::setProgressPosition(int position)
{
    this->position = position;
    positionsSet.append(position);
}

void RecordingHost::setProgressVisible(bool visible)
{
    progressVisible = visible;
    visibilitySet.append(visible);
}

void RecordingHost::setTimerArmed(bool armed)
{
    timerArmed = armed;
    timerCalls.append(armed);
}

void RecordingHost::setQuietWait(QuietWait wait)
{
    quietWait = wait;
    // Ending a wait changes quietWait but adds no entry here; starting the same wait twice adds
    // two.
    if (wait != QuietWait::None)
        quietStarts.append(wait);
}


// The files received and sent, an armed quiet wait and the count of failing writes also survive,
// so a wait started before this call can still run out after it.
void RecordingHost::forget()
{
    writes.clear();
    // Whoever counts by the length of this array, as RecordingStore can, starts from 0 again after
    // this.
    line.clear();
    statusClears = 0;
    statusAdded.clear();
    recordAdded.clear();
    positionsSet.clear();
    visibilitySet.clear();
    timerCalls.clear();
    quietStarts.clear();
    retries.clear();
}

QStringList RecordingHost::calls() const
{
    QStringList out;
    for (const PortWrite& w : writes) {
        const QString name = w.kind == PortWrite::Byte ? QStringLiteral("writeByte ")
                                                       : QStringLiteral("writeString ");
        // Up to 8 bytes are spelled out, so a file header can be compared in full, while 9 bytes
        // give "writeString 9 B".
        if (w.bytes.size() <= 8)
            out << name + QString::fromLatin1(w.bytes.toHex(' ').toUpper());
        else
            out << name + QString::number(w.bytes.size()) + QStringLiteral(" B");
    }
    return out;
}

namespace {

QStringList texts(const QList<LogEntry>& entries)
{
    QStringList out;
    for (const LogEntry& e : entries)
        out << e.text;
    return out;
}

// The flags come in the order of the entries, so index i here belongs to index i of texts for the
// same list.
QList<bool> selectFlags(const QList<LogEntry>& entries)
{
    QList<bool> out;
    for (const LogEntry& e : entries)
        out << e.selectLast;
    return out;
}

} // namespace

QStringList RecordingHost::lines(LogId log) const
{
    return texts(log == LogId::Status ? status : record);
}

QList<bool> RecordingHost::selections(LogId log) const
{
    return selectFlags(log == LogId::Status ? status : record);
}

QStringList RecordingHost::addedLines(LogId log) const
{
    return texts(log == LogId::Status ? statusAdded : recordAdded);
}

QList<bool> RecordingHost::addedSelections(LogId log) const
{
    return selectFlags(log == LogId::Status ? statusAdded : recordAdded);
}

} // namespace norvane::test
