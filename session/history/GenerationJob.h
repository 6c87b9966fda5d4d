#pragma once

#include "session/history/History.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace norvane::history {

// Makes a read session's generation on a thread of its own, so that copying
// to a stick without hard links does not stop the window. Its signals arrive
// in the thread that made the job; finished comes exactly once. The History
// must outlive the job and must not be used meanwhile.
class GenerationJob : public QObject {
    Q_OBJECT

public:
    GenerationJob(History& history, QDateTime startUtc, QObject* parent = nullptr);
    ~GenerationJob() override;

    void start();
    bool isRunning() const;
    // Until the thread has ended; its signals are then still to come from
    // the event loop.
    void wait();

signals:
    void progress(int done, int total);
    // kept.stamp is null when the folder had no data files or on error;
    // error then holds the line for the status log.
    void finished(const norvane::history::KeptGeneration& kept, const QString& error);

private:
    History& m_history;
    QDateTime m_start;
    std::unique_ptr<QThread> m_thread;
};

} // namespace norvane::history
