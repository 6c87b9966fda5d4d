/*
 * Runs one History::restore() on a worker thread that emits nothing itself: it queues progress and
 * result to the job as plain values, with a caught HistoryError taken apart into text, kind and
 * names.
 */
#include "session/history/RestoreJob.h"

#include "platform/HistoryError.h"

namespace norvane::history {

RestoreJob::RestoreJob(History& history, QString stampName, QDateTime nowUtc, int keep, QStringList names,
                       QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_stamp(std::move(stampName))
    , m_now(std::move(nowUtc))
    , m_keep(keep)
    , m_names(std::move(names))
{
}

RestoreJob::~RestoreJob()
{
    // The thread uses this object's members, so it must end before they go; the restore is waited
    // for, not cancelled.
    if (m_thread)
        m_thread->wait();
}

void RestoreJob::start()
{
    m_thread.reset(QThread::create([this] {
        RestoreReport report;
        QString error;
        // Stays Failure after a success too, so a receiver has to look at error first.
        HistoryError::Kind kind = HistoryError::Kind::Failure;
        QStringList names;
        try {
            // At 1000 steps every tenth is passed on; below 100 qMax keeps the divisor from being
            // 0.
            report = m_history.restore(m_stamp, m_now, m_keep, [this](int done, int total) {
                // A hundred steps at most: the window needs no more.
                if (done != total && done % qMax(1, total / 100) != 0)
                    return;
                QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); }, Qt::QueuedConnection);
            }, m_names);
        } catch (const HistoryError& failure) {
            error = failure.text();
            kind = failure.kind();
            names = failure.names();
        }
        QMetaObject::invokeMethod(
            this, [this, report, error, kind, names] { emit finished(report, error, kind, names); }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

} // namespace norvane::history
