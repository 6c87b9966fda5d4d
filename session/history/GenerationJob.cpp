#include "session/history/GenerationJob.h"

#include "platform/HistoryError.h"
#include "session/history/History.h"

namespace norvane::history {

GenerationJob::GenerationJob(History& history, QDateTime startUtc, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_start(std::move(startUtc))
{
}

GenerationJob::~GenerationJob()
{
    // The worker uses this object and the History, so it must end before either goes.
    wait();
}

void GenerationJob::wait()
{
    if (m_thread)
        m_thread->wait();
}

bool GenerationJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void GenerationJob::start()
{
    m_thread.reset(QThread::create([this] {
        KeptGeneration kept;
        QString error;
        try {
            kept = m_history.keepGeneration(m_start, [this](int done, int total) {
                // A hundred steps at most: the window needs no more.
                if (done != total && done % qMax(1, total / 100) != 0)
                    return;
                QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
            });
        } catch (const HistoryError& failure) {
            error = failure.text();
        }
        QMetaObject::invokeMethod(this, [this, kept, error] { emit finished(kept, error); }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

} // namespace norvane::history
