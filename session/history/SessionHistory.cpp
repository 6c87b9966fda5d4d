#include "session/history/SessionHistory.h"

#include "session/history/GenerationJob.h"
#include "session/history/HistoryError.h"
#include "session/history/KeepSetting.h"

#include <QCoreApplication>
#include <QTimer>

namespace norvane::history {

SessionHistory::SessionHistory(QObject* parent)
    : QObject(parent)
{
}

SessionHistory::~SessionHistory() = default;

bool SessionHistory::begin(const QString& workingFolder, const QString& settingsPath, const QDateTime& startUtc,
                           QString* error)
{
    m_history = std::make_unique<History>(workingFolder);
    if (m_linkCall)
        m_history->setLinkCall(m_linkCall);
    m_lock = std::make_unique<HistoryLock>(workingFolder);
    m_kept = GenerationStamp();
    m_ready = false;
    QString lockError;
    m_usable = m_lock->acquire(&lockError);
    if (!m_usable && m_lock->heldByOther()) {
        *error = lockError;
        m_history.reset();
        m_lock.reset();
        return false;
    }
    const KeepSetting keep = readKeepSetting(settingsPath);
    m_keep = keep.keep;
    if (!keep.rejectedLine.isEmpty())
        emit statusLine(keep.rejectedLine);
    if (!m_lock->takenOverLine().isEmpty())
        emit statusLine(m_lock->takenOverLine());
    if (!m_usable) {
        emit statusLine(QStringLiteral("Poprzednie pliki nie zostaną zachowane: %1").arg(lockError));
    } else if (m_keep > 0) {
        m_job = std::make_unique<GenerationJob>(*m_history, startUtc);
        connect(m_job.get(), &GenerationJob::progress, this, &SessionHistory::progress);
        connect(m_job.get(), &GenerationJob::finished, this, &SessionHistory::onGenerationMade);
        m_job->start();
        return true;
    }
    // ready() comes from the event loop, as it does after a generation; not
    // when end() or another begin() came first.
    const quint64 begun = ++m_begins;
    QTimer::singleShot(0, this, [this, begun] {
        if (begun != m_begins || !m_history)
            return;
        m_ready = true;
        emit ready();
    });
    return true;
}

void SessionHistory::onGenerationMade(const KeptGeneration& kept, const QString& error)
{
    m_kept = kept.stamp;
    for (const QString& line : kept.warnings)
        emit statusLine(line);
    if (!error.isEmpty())
        emit statusLine(QStringLiteral("Poprzednie pliki nie zostały zachowane: %1").arg(error));
    if (m_ending)
        return;
    m_ready = true;
    emit ready();
}

void SessionHistory::end(const QHash<QString, ReceivedFile>& received)
{
    if (!m_history)
        return;
    if (m_job) {
        // The thread's end and its queued finished(), so that the stamp is known.
        m_ending = true;
        m_job->wait();
        QCoreApplication::sendPostedEvents(m_job.get());
        m_job.reset();
        m_ending = false;
    }
    if (m_usable) {
        try {
            const SessionEnd outcome = m_history->finishSession(m_kept, received, m_keep);
            if (!outcome.statusLine.isEmpty())
                emit statusLine(outcome.statusLine);
            for (const QString& line : outcome.warnings)
                emit statusLine(line);
        } catch (const HistoryError& failure) {
            emit statusLine(QStringLiteral("Nie zapisano listy sum plików: %1").arg(failure.text()));
        }
    }
    m_ready = false;
    m_lock.reset();
    m_history.reset();
}

} // namespace norvane::history
