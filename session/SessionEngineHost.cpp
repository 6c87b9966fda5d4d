/*
 * Translates between the engine and the rest of the session. Bytes the engine writes go to the
 * port and its timer requests to the event order; what it reports becomes status and record lines,
 * session log entries and signals. Two pieces of state last between calls: the progress bar's
 * position, moved one step by each slot passed, and the name of the file being received, set when
 * it begins and cleared when it is over.
 */
#include "session/SessionEngineHost.h"

#include "serial/SerialLine.h"
#include "session/EngineEventTexts.h"
#include "session/EventOrder.h"
#include "session/ProgressSteps.h"

namespace norvane {

SessionEngineHost::SessionEngineHost(SerialLine& port, EventOrder& order, SessionLog& log, QObject* parent)
    : QObject(parent)
    , m_port(port)
    , m_order(order)
    , m_log(log)
{
}

// Only stores the values; setQuietWait() reads them when the engine next asks for a wait, so they
// must be set before the engine runs.
void SessionEngineHost::setQuietWaits(int settleMs, int longQuietMs)
{
    m_settleMs = settleMs;
    m_longQuietMs = longQuietMs;
}

// Emits nothing: a bar on screen keeps its position until the next progressMoved.
void SessionEngineHost::reset()
{
    m_progress = 0;
    m_receiving.clear();
}

void SessionEngineHost::showProgress()
{
    emit progressMoved(m_progress);
}

void SessionEngineHost::writeByte(std::uint8_t byte)
{
    m_port.writeByte(byte);
    emit bytesQueued();
}

void SessionEngineHost::writeString(const std::string& bytes)
{
    // The length is passed explicitly because the data is binary: a zero byte inside it must not
    // end the message. The QByteArray holds its own copy.
    m_port.writeString(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    emit bytesQueued();
}

void SessionEngineHost::setTimerArmed(bool armed)
{
    m_order.setResponseArmed(armed);
}

// The engine names only the kind of wait; its length in milliseconds comes from the session's
// settings.
void SessionEngineHost::setQuietWait(QuietWait wait)
{
    switch (wait) {
    case QuietWait::None:
        m_order.stopQuietWait();
        break;
    case QuietWait::Settle:
        m_order.waitForQuiet(m_settleMs);
        break;
    case QuietWait::Long:
        m_order.waitForQuiet(m_longQuietMs);
        break;
    }
}

void SessionEngineHost::addStatusLine(const QString& line)
{
    emit logLineAdded(LogId::Status, line, true);
}

void SessionEngineHost::onWakeUpBlock(bool sending, bool accepted)
{
    // A write session shows its bar from the first block on, empty.
    if (sending) {
        // The bar is emptied before it is shown, so that the position of an earlier transfer does
        // not flash up. This happens for a refused block too, whereas only an accepted one clears
        // the status log.
        m_progress = 0;
        emit progressMoved(m_progress);
        emit progressShown(true);
    }
    if (accepted)
        emit logCleared(LogId::Status);
}

void SessionEngineHost::onHeaderAwaited(int held)
{
    emit logLineAdded(LogId::Record, EngineEventTexts::headerAwaited(held), false);
}

void SessionEngineHost::onSlotPassed(bool sending, const SlotRecord& record)
{
    // A record that is not shown still moves the bar; only its line is left out.
    if (record.shown)
        emit logLineAdded(LogId::Record, EngineEventTexts::slotRecord(sending, record), true);
    // Position 23 goes to 24, the full bar, and the step after that goes to 0, so a full round
    // takes 25 steps.
    m_progress = ProgressSteps::next(m_progress);
    emit progressMoved(m_progress);
}

void SessionEngineHost::onFileIncomplete(const std::string& name, bool partKept)
{
    // Adds the line only; the name in m_receiving is left to onFileReceived() or reset().
    addStatusLine(EngineEventTexts::fileIncomplete(name, partKept));
}

void SessionEngineHost::onFileShrank(const std::string& name)
{
    addStatusLine(EngineEventTexts::fileShrank(name));
}

void SessionEngineHost::onBytesDropped(std::size_t count)
{
    addStatusLine(EngineEventTexts::bytesDropped(count));
}

void SessionEngineHost::onFrameRefused(int length)
{
    addStatusLine(EngineEventTexts::frameRefused(length));
}

void SessionEngineHost::onFileBegun(const std::string& name, bool sending)
{
    addStatusLine(EngineEventTexts::fileBegun(name, sending));
    // Set before fileBegun is emitted, so a listener that asks for the file being received already
    // gets this one. A file being sent is not kept here: its name is asked of the engine.
    if (!sending)
        m_receiving = QString::fromStdString(name);
    emit fileBegun(QString::fromStdString(name), sending);
}

void SessionEngineHost::onFileProgressed(std::int64_t length, int slotCount)
{
    emit fileProgressed(length, slotCount);
}

void SessionEngineHost::onFileReceived(const std::string& name, std::int64_t size, bool complete)
{
    // Cleared before the signal, so a handler of fileReceived finds no file being received.
    m_receiving.clear();
    m_log.write(QStringLiteral("file-received name=%1 size=%2 complete=%3")
                    .arg(QString::fromStdString(name))
                    .arg(size)
                    .arg(complete ? QStringLiteral("yes") : QStringLiteral("no")));
    emit fileReceived(QString::fromStdString(name), size, complete);
}

void SessionEngineHost::onFileSent(const std::string& name, std::int64_t size)
{
    m_log.write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(name)).arg(size));
    emit fileSent(QString::fromStdString(name), size);
}

// A file sent padded is told as an incomplete file is, so that both front
// ends count it so.
void SessionEngineHost::onFileSentShort(const std::string& name, std::int64_t size)
{
    m_log.write(QStringLiteral("file-sent name=%1 size=%2").arg(QString::fromStdString(name)).arg(size));
    emit fileReceived(QString::fromStdString(name), size, false);
}

void SessionEngineHost::onFileMissing(const std::string& name)
{
    addStatusLine(EngineEventTexts::fileMissing(name));
    m_log.write(QStringLiteral("file-missing name=%1").arg(QString::fromStdString(name)));
    emit fileMissing(QString::fromStdString(name));
}

void SessionEngineHost::onSessionEnded(bool sending)
{
    addStatusLine(EngineEventTexts::sessionEnded(sending));
    m_log.write(QStringLiteral("device-end"));
    // Comes before the bar is hidden, so directly connected listeners, the history gate among
    // them, have done their work by then.
    emit deviceEnded();
    // A read session keeps its position while hidden: if it ends at 7, the next slot moves the bar
    // to 8 unless reset() came between.
    if (sending) {
        m_progress = 0;
        emit progressMoved(m_progress);
    }
    emit progressShown(false);
}

void SessionEngineHost::onResponseRetried(int retry)
{
    addStatusLine(EngineEventTexts::responseRetried(retry));
}

// The time-out leaves the engine in its file until Reset or the front end's
// end, which finish the history then.
void SessionEngineHost::onTimedOut()
{
    // Neither the bar nor m_receiving is touched, so the file on which the wait ran out can still
    // be named afterwards.
    addStatusLine(EngineEventTexts::timedOut());
    m_log.write(QStringLiteral("timeout"));
    emit timedOut();
}

} // namespace norvane
