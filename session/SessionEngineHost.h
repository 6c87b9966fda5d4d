#pragma once

#include "engine/EngineHost.h"
#include "session/LogId.h"
#include "session/SessionLog.h"

#include <QObject>
#include <QString>

namespace norvane {

class EventOrder;
class SerialLine;

// The transfer engine's world during a session: its answers go to the port,
// its timers are the event order's, and what it tells becomes the lines of
// the logs, the progress bar's position and the signals on each file, with
// the session log's record of them.
class SessionEngineHost : public QObject, public EngineLine, public EngineEvents {
    Q_OBJECT
public:
    SessionEngineHost(SerialLine& port, EventOrder& order, SessionLog& log, QObject* parent = nullptr);

    // The two waits for quiet of the session, chosen at its start.
    void setQuietWaits(int settleMs, int longQuietMs);
    int settleMs() const { return m_settleMs; }
    int longQuietMs() const { return m_longQuietMs; }

    // The file being received, from its header until it is stored or broken off.
    const QString& fileReceiving() const { return m_receiving; }
    // Idle: the bar at its start, no file being received.
    void reset();
    // The bar shows the engine's position again.
    void showProgress();

    // EngineLine
    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void setTimerArmed(bool armed) override;
    void setQuietWait(QuietWait wait) override;

    // EngineEvents
    void onWakeUpBlock(bool sending, bool accepted) override;
    void onHeaderAwaited(int held) override;
    void onFileBegun(const std::string& name, bool sending) override;
    void onFileProgressed(std::int64_t length, int slotCount) override;
    void onSlotPassed(bool sending, const SlotRecord& record) override;
    void onFileReceived(const std::string& name, std::int64_t size, bool complete) override;
    void onFileIncomplete(const std::string& name, bool partKept) override;
    void onFileSent(const std::string& name, std::int64_t size) override;
    void onFileShrank(const std::string& name) override;
    void onFileSentShort(const std::string& name, std::int64_t size) override;
    void onFileMissing(const std::string& name) override;
    void onSessionEnded(bool sending) override;
    void onResponseRetried(int retry) override;
    void onTimedOut() override;
    void onBytesDropped(std::size_t count) override;
    void onFrameRefused(int length) override;

signals:
    void bytesQueued();
    void logLineAdded(norvane::LogId log, const QString& line, bool selectLast);
    void logCleared(norvane::LogId log);
    void progressMoved(int position);
    void progressShown(bool shown);
    void fileBegun(const QString& name, bool sending);
    void fileProgressed(qint64 length, int slotCount);
    void fileReceived(const QString& name, qint64 size, bool complete);
    void fileSent(const QString& name, qint64 size);
    void fileMissing(const QString& name);
    void deviceEnded();
    void timedOut();

private:
    void addStatusLine(const QString& line);

    SerialLine& m_port;
    EventOrder& m_order;
    SessionLog& m_log;
    QString m_receiving;
    int m_progress = 0;
    int m_settleMs = 0;
    int m_longQuietMs = 0;
};

} // namespace norvane
