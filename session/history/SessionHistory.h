#pragma once

#include "session/history/GenerationStamp.h"
#include "session/history/HashingDataStore.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"
#include "settings/RangedSetting.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

namespace norvane::history {

class GenerationJob;
class SessionEndJob;

// What became of the set of data files a read session began with.
struct HistoryOutcome {
    enum class Kind {
        Off,           // Keep=0: nothing is kept
        NothingToKeep, // the folder held no data files
        Unchanged,     // kept, then removed again: the session changed nothing
        Kept,          // kept as the generation stamp
        NotKept,       // could not be kept: the set the session replaced is lost
    };
    Kind kind = Kind::Off;
    QString stamp;
};

// A complete file a read session received, against the set it began with.
enum class FileChange {
    New,       // no data file of that name was there
    Changed,   // there with other bytes
    Unchanged, // there with the same bytes
    Replaced,  // there, and its bytes were never known: no generation was made
};

// What a read session does with the history of its working folder, in the
// order the session needs it:
//   begin()  at the start, after the folder checks and the old-data
//            question (asked with the folder's lock already held), before
//            the engine takes a received byte;
//   ready()  then the session may hand received bytes to the engine (hold
//            them until then, as during the old-data question);
//   end()    when the session ends: the device's EOT, Reset, a lost line,
//            the window closed.
// Every line for the status log and the session log comes as statusLine(),
// or as warning() when it tells that the set may not be kept or kept whole.
// A folder whose .norvane cannot be used costs only its history: the
// session goes on without it; only another holder of the lock stops it.
class SessionHistory : public QObject {
    Q_OBJECT
public:
    explicit SessionHistory(QObject* parent = nullptr);
    ~SessionHistory() override;

    // Takes the folder's lock (or holds lock, already taken on that folder),
    // says keep's rejected line where it has one and, unless keep's value
    // is 0, starts keeping the generation on a thread of its
    // own. False, with the line naming the holder in error, when another
    // session, restore or removal holds the folder: the session must not
    // start. Otherwise ready() follows, at once when there is nothing to
    // keep.
    bool begin(const QString& workingFolder, const RangedSetting& keep, const QDateTime& startUtc, QString* error,
               std::unique_ptr<HistoryLock> lock = {});
    // True from ready() until end() or startEnd().
    bool isReady() const { return m_ready; }
    // Writes the manifest from the hashes of the session's received files
    // (HashingDataStore::receivedFiles()), removes the generation when the
    // session changed nothing, prunes beyond Keep and frees the lock; all
    // done, and told by ended(), when it returns. A session that ends while
    // its generation is still being made waits for it first (and gets no
    // ready()). Nothing happens without a begin().
    void end(const QHash<QString, ReceivedFile>& received);
    // The same on a thread of its own: ended() comes from the event loop
    // once it is done, after its lines and removals have been told and the
    // lock freed. A begin() or end() meanwhile waits for it first.
    void startEnd(const QHash<QString, ReceivedFile>& received);
    // A started end that ended() has not yet told.
    bool isEnding() const { return m_ending; }
    // Until a started end is done: ended() comes before it returns.
    void waitForEnd();

    // From begin() on, final after end().
    const HistoryOutcome& outcome() const { return m_outcome; }
    // A file received whole, with its hash, against the set found at the
    // start: its hashes where a generation was made, else only its names.
    FileChange changeOf(const QString& name, const QByteArray& sha256) const;

    // Tests stand in for a file system without hard links with it.
    void setLinkCall(LinkCall call) { m_linkCall = std::move(call); }

signals:
    void progress(int done, int total);
    void ready();
    // The end is done and the folder's lock freed.
    void ended();
    void statusLine(const QString& line);
    void warning(const QString& line);
    // by: "unchanged" (the session's own, removed again) or "prune".
    void generationRemoved(const QString& stamp, const QString& by);

private:
    void onGenerationMade(const KeptGeneration& kept, const QString& error);
    // A generation still being made is made to the end, its stamp known.
    void awaitGeneration();
    // Tells what the end did, frees the folder and says ended().
    void onEnded();
    // Without a generation's hashes: the names of the data files there.
    void noteNamesFound();

    std::unique_ptr<History> m_history;
    std::unique_ptr<HistoryLock> m_lock;
    std::unique_ptr<GenerationJob> m_job;
    // After m_history, which it uses: it goes first.
    std::unique_ptr<SessionEndJob> m_endJob;
    LinkCall m_linkCall;
    GenerationStamp m_kept;
    HistoryOutcome m_outcome;
    // The set found at the start: hashes by name when known, else names.
    HashList m_beginSums;
    QSet<QString> m_beginNames;
    bool m_beginHashesKnown = false;
    int m_keep = 0;
    bool m_usable = false;
    bool m_ready = false;
    // From end() or startEnd() until ended(): a generation finished now
    // brings no ready().
    bool m_ending = false;
    // Counts the ends, so that the late news of one already told is dropped.
    quint64 m_ends = 0;
    // Counts the begin()s, so that a late ready() of an earlier one is dropped.
    quint64 m_begins = 0;
};

} // namespace norvane::history
