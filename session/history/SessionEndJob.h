#pragma once

#include "session/history/GenerationStamp.h"
#include "session/history/HashingDataStore.h"
#include "session/history/History.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace norvane::history {

// Ends a read session's history (History::finishSession()) on a thread of
// its own, so that writing the manifest and removing the generations beyond
// Keep do not stop the window. The History must outlive the job and must not
// be used meanwhile.
class SessionEndJob : public QObject {
    Q_OBJECT

public:
    SessionEndJob(History& history, GenerationStamp kept, QHash<QString, ReceivedFile> received, int keep,
                  QObject* parent = nullptr);
    ~SessionEndJob() override;

    void start();
    // Until the thread has ended; outcome() and error() hold from then on.
    void wait();
    const SessionEnd& outcome() const { return m_outcome; }
    // The line for the status log when .norvane could not be used at all.
    const QString& error() const { return m_error; }

signals:
    // Raised once by the job's thread at its end: it arrives queued in the
    // thread that made the job, which must still wait() before it reads.
    void finished();

private:
    History& m_history;
    GenerationStamp m_kept;
    QHash<QString, ReceivedFile> m_received;
    int m_keep;
    SessionEnd m_outcome;
    QString m_error;
    std::unique_ptr<QThread> m_thread;
};

} // namespace norvane::history
