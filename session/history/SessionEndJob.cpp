/*
 * Runs History::finishSession() on a worker thread and leaves the result in members instead of the
 * signal; only the thread's end, seen through wait(), makes them readable from another thread.
 */
#include "session/history/SessionEndJob.h"

#include "platform/HistoryError.h"

namespace norvane::history {

SessionEndJob::SessionEndJob(History& history, GenerationStamp kept, QHash<QString, ReceivedFile> received, int keep,
                             QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_kept(std::move(kept))
    , m_received(std::move(received))
    , m_keep(keep)
{
}

SessionEndJob::~SessionEndJob()
{
    wait();
}

void SessionEndJob::wait()
{
    if (m_thread)
        m_thread->wait();
}

void SessionEndJob::start()
{
    m_thread.reset(QThread::create([this] {
        try {
            m_outcome = m_history.finishSession(m_kept, m_received, m_keep);
        } catch (const HistoryError& failure) {
            // m_outcome keeps its default here, so error() has to be looked at first.
            m_error = failure.text();
        }
        emit finished();
    }));
    m_thread->start();
}

} // namespace norvane::history
