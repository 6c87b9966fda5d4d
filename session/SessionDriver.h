#pragma once

#include "engine/TransferEngine.h"
#include "platform/FolderDataStore.h"
#include "session/EventOrder.h"
#include "session/HistoryGate.h"
#include "session/LogId.h"
#include "session/SessionEngineHost.h"
#include "session/SessionLog.h"
#include "session/SessionTuning.h"
#include "session/history/HashingDataStore.h"
#include "session/history/SessionHistory.h"

#include <QObject>
#include <QString>

#include <functional>


namespace norvane {

class SerialLine;

// Runs the transfer engine on the serial line, composed of the session's
// jobs: the engine's host (SessionEngineHost: its answers, its timers and
// what it tells), the order of events (EventOrder: deliveries first, timers
// after) and the read session's history gate (HistoryGate); it owns the
// engine's data files.
// A front end starts and resets sessions through it and hears all the session
// tells through its signals: what the engine shows (log lines, the progress
// bar) and what became of each file. The port itself is opened and closed by
// the front end. Every session's events go to the session log.
// Each session of the device in a read session keeps the folder's history
// (SessionHistory): its generation is made before the engine takes a byte
// of it, and the device's end, a lost line, Reset or the front end's end
// finish it once.
class SessionDriver : public QObject {
    Q_OBJECT
public:
    // Runs one event (a delivery, a tick); an error that escapes it is the
    // front end's to show.
    using EventRunner = std::function<void(const std::function<void()>&)>;

    SessionDriver(SerialLine& port, EventRunner runEvent, QObject* parent = nullptr);
    SessionDriver(SerialLine& port, EventRunner runEvent, SessionLog log, QObject* parent = nullptr);

    TransferEngine& engine() { return m_engine; }
    const TransferEngine& engine() const { return m_engine; }

    // A session in this direction on the port just opened, storing and
    // serving its files in workingFolder, with the settings its start read
    // (readSessionTuning). A read session first takes
    // the folder's history: false, with the sentence to show in refusal, when
    // another session, restore or removal holds the folder; nothing has
    // started then. Received bytes wait in the port until the generation of
    // the folder's data files is kept.
    bool start(bool writeMode, const QString& workingFolder, const SessionTuning& tuning, QString* refusal);
    // Before a read session's start and the old-data question: takes the
    // folder's lock, which the session's history then holds. False, with the
    // sentence to show in refusal, when another holds the folder; a lock that
    // cannot be taken at all is left to the start, which says so.
    bool reserveFolder(const QString& workingFolder, QString* refusal);
    // A reservation the start will not use (a cancelled question).
    void releaseFolder();
    // State 0 with nothing held and no timer running; a file still being
    // received is incomplete. Reset and a cancelled start.
    void returnToIdle();
    // The front end goes away (the window closes): the same, for the last time.
    void endAtWindowClose();
    // Back to idle as returnToIdle, for a reason the front end names in the
    // session log ("interrupt", ...).
    void endSession(const char* how);

    const SessionLog& log() const { return m_log; }
    // An error the front end shows while a session runs, from a handler of
    // its own; outside a session nothing is recorded.
    void recordError(const QString& text);

    // The data file whose transfer is under way: its header taken, its last
    // message not yet answered; empty when none is, and once the line is gone.
    QString fileUnderWay() const;

signals:
    // What the session waits for: the read session's response time-out is
    // armed (it ticks every second until disarmed), a wait for quiet runs
    // (false also once it has run out).
    void responseTimeoutArmed(bool armed);
    void quietWaitRunning(bool running);

    // The engine has queued bytes for the device.
    void bytesQueued();
    // The port announced received bytes and the driver has handled them
    // (delivered, held back or refused).
    void bytesArrived();
    // The device went away: the driver has shown the loss, told the engine
    // and finished the history.
    void lineLost();

    // What the engine shows: a line of a log (selectLast brings it into
    // view), a log emptied, the progress bar's position and whether it shows.
    void logLineAdded(LogId log, const QString& line, bool selectLast);
    void logCleared(LogId log);
    void progressMoved(int position);
    void progressShown(bool shown);

    // What the engine tells of the session's files and its end, for a front
    // end that reports them; names are data file names.
    // The device's wake-up block was taken: its session begins.
    void deviceSessionBegun();
    void fileBegun(const QString& name, bool sending);
    void fileProgressed(qint64 length, int slotCount);
    // complete false: also a file that shrank while it was sent.
    void fileReceived(const QString& name, qint64 size, bool complete);
    void fileSent(const QString& name, qint64 size);
    void fileMissing(const QString& name);
    void deviceEnded();
    void timedOut();
    // A data file could not be stored during a read session (the error
    // itself goes on to the front end's event runner).
    void dataFileFailed();

    // A status line the operator must see whatever else is shown: the set
    // the session began with may not be kept, or kept whole.
    void statusWarning(const QString& line);
    // A read session stored a complete file, against the set it began with.
    void fileStored(const QString& name, norvane::history::FileChange change);
    // The history of one device session of a read session has ended.
    void historyEnded(const norvane::history::HistoryOutcome& outcome);

    // The generation of a read session's start is being kept: files done of
    // total. The engine's own position follows when it is kept.
    void keepingProgressed(int done, int total);

private:
    // The port's events; each runs through runRecordingErrors().
    void onBytesReceived();
    void onConnectionLost();
    // Runs one event through the front end's runner; an error that escapes
    // it is recorded in the session log first.
    void runRecordingErrors(const std::function<void()>& event);
    // An engine input from state 0 that took the device's wake-up block.
    void noteSessionBegun(bool wasInSession);

    SerialLine& m_port;
    EventRunner m_runEvent;
    SessionLog m_log;
    bool m_running = false;
    // The settings of the session, as its start read them.
    SessionTuning m_tuning;
    FolderDataStore m_store;
    // The engine stores through it: each received file's hash for the manifest.
    history::HashingDataStore m_hashing;
    EventOrder m_order;
    SessionEngineHost m_host;
    TransferEngine m_engine;
    HistoryGate m_gate;
};

} // namespace norvane
