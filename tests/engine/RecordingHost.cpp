/*
 * Records the engine's calls to its host in memory. State such as log contents, progress bar,
 * timer and quiet wait is kept as it stands now, and beside it run histories that forget()
 * empties, so a test can look at the effect of a single step. The query methods turn these lists
 * into strings and flags for easy comparison.
 */
#include "RecordingHost.h"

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
    // Checked before anything is recorded, so a failed write leaves no trace in writes or line.
    // With failingWrites at 2 the next two calls throw and the third is recorded. writeByte
    // ignores the counter.
    if (failingWrites > 0) {
        --failingWrites;
        throw std::runtime_error("Output buffer is full. Please check comm status.");
    }
    const QByteArray copy(bytes.data(), static_cast<qsizetype>(bytes.size()));
    writes.append({PortWrite::String, copy});
    line += copy;
}

void RecordingHost::addLogLine(LogId log, const std::string& line, bool selectLast)
{
    // The entry goes into two lists: clearLog empties the one shown, while the other keeps the
    // line until forget(). A line added and then cleared within one step can therefore still be
    // checked.
    const LogEntry entry{QString::fromStdString(line), selectLast};
    (log == LogId::Status ? status : record).append(entry);
    (log == LogId::Status ? statusAdded : recordAdded).append(entry);
}

void RecordingHost::clearLog(LogId log)
{
    if (log == LogId::Status) {
        status.clear();
        ++statusClears;
    } else {
        record.clear();
        ++recordClears;
    }
}

int RecordingHost::progressPosition() const
{
    return position;
}

void RecordingHost::setProgressPosition(int position)
{
    // The parameter hides the member, hence this->.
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
    // Cancelling a wait changes the current state but is no start, so quietStarts holds real waits
    // only.
    if (wait != QuietWait::None)
        quietStarts.append(wait);
}


// A pending quiet wait and the remaining count of failingWrites also survive, so a failure can be
// set up before the history is dropped.
void RecordingHost::forget()
{
    writes.clear();
    line.clear();
    statusClears = 0;
    recordClears = 0;
    statusAdded.clear();
    recordAdded.clear();
    positionsSet.clear();
    visibilitySet.clear();
    timerCalls.clear();
    quietStarts.clear();
}

QStringList RecordingHost::calls() const
{
    QStringList out;
    for (const PortWrite& w : writes) {
        const QString name = w.kind == PortWrite::Byte ? QStringLiteral("writeByte ")
                                                       : QStringLiteral("writeString ");
        // Up to 8 bytes are spelled out in hex, so short answers can be compared by value; 9 bytes
        // become "writeString 9 B".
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
    // These flags match addedLines of the same log index by index, as both come from one list.
    return selectFlags(log == LogId::Status ? statusAdded : recordAdded);
}

} // namespace norvane::test
