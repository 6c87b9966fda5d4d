#pragma once

#include "session/SessionLog.h"
#include "settings/RangedSetting.h"
#include "session/history/HashingDataStore.h"
#include "session/history/SessionHistory.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace norvane {

class SerialLine;

// The working folder's history around the device's sessions of a read
// session. Each device session's generation is made before the engine takes
// a byte of it: the port's receive events are held until it is kept, then
// released; the device's end is written off the window's thread the same
// way, its next session's bytes waiting until it is done. Another holder of
// the folder refuses the session; the device's later attempts are refused
// without a word more. The history's lines of a start are shown again once
// the wake-up block has cleared the status log.
class HistoryGate : public QObject {
    Q_OBJECT
public:
    HistoryGate(SerialLine& port, SessionLog& log, history::HashingDataStore& hashing, QObject* parent = nullptr);

    // Before the start and the old-data question: takes the folder's lock.
    // False, with the sentence to show in refusal, when another holds it.
    bool reserve(const QString& workingFolder, QString* refusal);
    void release();
    // A write session keeps no history: the reservation is given up.
    void standAside();

    // The read session's start: its first device session's history. False,
    // with the sentence to show in refusal, when another holds the folder.
    bool begin(const QString& workingFolder, const RangedSetting& keep, QString* refusal);
    // True when the port's bytes are the gate's business, not the engine's:
    // the device's next session is begun (its bytes wait until its generation
    // is kept) or refused (they are dropped).
    bool takesArrival();
    // The receive is held for the history (or the device's next session is
    // still to be begun): no timer may hand the waiting bytes on.
    bool receiveHeld() const;

    // The status log was cleared by the wake-up block.
    void statusLogCleared();
    // A file of the session was received whole into the working folder.
    void fileReceivedWhole(const QString& name);
    // The device's EOT: its history is finished off the window's thread,
    // the port's received bytes held meanwhile, then deviceSessionClosed()
    // (at once where no history was begun); in a read session still
    // running, the next device session needs a history of its own.
    void deviceSessionEnded(bool readSessionGoesOn);
    // Once per begun history: the files received since go into it, all done
    // when it returns (an end begun by deviceSessionEnded() too).
    void finish();
    // The session ends: nothing is due any more.
    void end();

signals:
    // A line for the status log (keepInView false: shown again, not scrolled to).
    void statusLine(const QString& line, bool keepInView);
    void statusWarning(const QString& line);
    void fileStored(const QString& name, norvane::history::FileChange change);
    void historyEnded(const norvane::history::HistoryOutcome& outcome);
    // After deviceSessionEnded(): the device's session is over, its history
    // (if any) ended and told.
    void deviceSessionClosed();
    void keepingProgressed(int done, int total);
    // The generation is kept and the receive events are released.
    void released();

private:
    bool beginHistory(QString* busy);
    void onReady();
    void onLine(const QString& line);
    void onWarning(const QString& line);
    void onEnded();
    void setReceiveHeld(bool held);
    // The sentence of a refusal for another holder, and its record.
    QString refusalOf(const QString& busy);

    SerialLine& m_port;
    SessionLog& m_log;
    history::HashingDataStore& m_hashing;
    history::SessionHistory m_history;
    QString m_folder;
    RangedSetting m_keep;
    // Taken by reserve(), handed to the history at the start.
    std::unique_ptr<history::HistoryLock> m_reservedLock;
    QString m_reservedFolder;
    // A read session whose next device session still needs its history begun.
    bool m_due = false;
    bool m_begun = false;
    // The refusal of a device's next session was shown.
    bool m_refusalShown = false;
    // The history's lines of a start, shown again after the wake-up block.
    QStringList m_startLines;
    bool m_keepStartLines = false;
    // Received bytes wait in the port until the generation is kept, and
    // while a device session's history ends.
    bool m_receiveHeld = false;
    // The history ending is a device session's: its end is told when done.
    bool m_closing = false;
};

} // namespace norvane
