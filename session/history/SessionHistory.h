#pragma once

#include "session/history/GenerationStamp.h"
#include "session/history/HashingDataStore.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"

#include <QObject>
#include <QString>

#include <memory>

namespace norvane::history {

class GenerationJob;

// What a read session does with the history of its working folder, in the
// order the session needs it:
//   begin()  at the start, after the folder checks and the old-data
//            question, before the engine takes a received byte;
//   ready()  then the session may hand received bytes to the engine (hold
//            them until then, as during the old-data question);
//   end()    when the session ends: the device's EOT, Reset, a lost line,
//            the window closed.
// Every line for the status log and the session log comes as statusLine().
// A folder whose .norvane cannot be used costs only its history: the
// session goes on without it; only another holder of the lock stops it.
class SessionHistory : public QObject {
    Q_OBJECT
public:
    explicit SessionHistory(QObject* parent = nullptr);
    ~SessionHistory() override;

    // Takes the folder's lock, reads [History] Keep from settingsPath and,
    // unless Keep is 0, starts keeping the generation on a thread of its
    // own. False, with the line naming the holder in error, when another
    // session, restore or removal holds the folder: the session must not
    // start. Otherwise ready() follows, at once when there is nothing to
    // keep.
    bool begin(const QString& workingFolder, const QString& settingsPath, const QDateTime& startUtc, QString* error);
    // True from ready() until end().
    bool isReady() const { return m_ready; }
    // Writes the manifest from the hashes of the session's received files
    // (HashingDataStore::receivedFiles()), removes the generation when the
    // session changed nothing, prunes beyond Keep and frees the lock. A
    // session that ends while its generation is still being made waits for
    // it first (and gets no ready()). Nothing happens without a begin().
    void end(const QHash<QString, ReceivedFile>& received);

    // Tests stand in for a file system without hard links with it.
    void setLinkCall(LinkCall call) { m_linkCall = std::move(call); }

signals:
    void progress(int done, int total);
    void ready();
    void statusLine(const QString& line);

private:
    void onGenerationMade(const KeptGeneration& kept, const QString& error);

    std::unique_ptr<History> m_history;
    std::unique_ptr<HistoryLock> m_lock;
    std::unique_ptr<GenerationJob> m_job;
    LinkCall m_linkCall;
    GenerationStamp m_kept;
    int m_keep = 0;
    bool m_usable = false;
    bool m_ready = false;
    // In end(): a generation finished now brings no ready().
    bool m_ending = false;
    // Counts the begin()s, so that a late ready() of an earlier one is dropped.
    quint64 m_begins = 0;
};

} // namespace norvane::history
