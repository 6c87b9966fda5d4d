/*
 * Carries one read session's history from the folder's lock to its release, with the slow work on
 * two job threads. begin() takes the lock and starts a GenerationJob, whose result gives the stamp
 * and the sums that changeOf() compares with. startEnd() waits for that job, then hands the stamp
 * to a SessionEndJob. Both ways to finish, the queued signal and waitForEnd(), meet in onEnded(),
 * which tells the results and drops lock and History. m_ending marks the time between, and the
 * counters sort out calls that come late from the event loop.
 */
#include "session/history/SessionHistory.h"

#include "platform/HistoryError.h"
#include "session/history/GenerationJob.h"
#include "session/history/SessionEndJob.h"

#include <QCoreApplication>
#include <QTimer>

namespace norvane::history {

SessionHistory::SessionHistory(QObject* parent)
    : QObject(parent)
{
}

// Defined here because the header only declares the two job classes, and unique_ptr needs them
// complete to delete them.
SessionHistory::~SessionHistory() = default;

bool SessionHistory::begin(const QString& workingFolder, const RangedSetting& keep, const QDateTime& startUtc,
                           QString* error, std::unique_ptr<HistoryLock> lock)
{
    // A running end still uses the old History and holds the old lock, both replaced below.
    waitForEnd();
    m_history = std::make_unique<History>(workingFolder);
    if (m_linkCall)
        m_history->setLinkCall(m_linkCall);
    m_kept = GenerationStamp();
    m_outcome = HistoryOutcome();
    m_beginSums.clear();
    m_beginNames.clear();
    m_beginHashesKnown = false;
    m_ready = false;
    QString lockError;
    if (lock && lock->held()) {
        m_lock = std::move(lock);
        m_usable = true;
    } else {
        m_lock = std::make_unique<HistoryLock>(workingFolder);
        m_usable = m_lock->acquire(&lockError);
    }
    // Only another holder refuses the session. When the lock fails for a different reason,
    // m_usable stays false and the session goes on without history.
    if (!m_usable && m_lock->heldByOther()) {
        *error = lockError;
        m_history.reset();
        m_lock.reset();
        return false;
    }
    m_keep = keep.value;
    if (!keep.accepted())
        emit warning(keep.rejectedLine);
    if (!m_lock->takenOverLine().isEmpty())
        emit statusLine(m_lock->takenOverLine());
    // With keep 0 the kind stays Off, whether or not the lock was taken.
    if (m_keep > 0)
        m_outcome.kind = m_usable ? HistoryOutcome::Kind::NothingToKeep : HistoryOutcome::Kind::NotKept;
    if (!m_usable) {
        emit warning(QStringLiteral("Poprzednie pliki nie zostaną zachowane: %1").arg(lockError));
    } else if (m_keep > 0) {
        m_job = std::make_unique<GenerationJob>(*m_history, startUtc);
        connect(m_job.get(), &GenerationJob::progress, this, &SessionHistory::progress);
        connect(m_job.get(), &GenerationJob::finished, this, &SessionHistory::onGenerationMade);
        m_job->start();
        return true;
    }
    noteNamesFound();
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

void SessionHistory::noteNamesFound()
{
    try {
        for (const FolderEntry& file : m_history->dataFiles())
            m_beginNames.insert(file.name);
    } catch (const HistoryError&) {
        // A folder that cannot be listed now fails the session's first store
        // too, with its own message; every file then counts as new.
    }
}

FileChange SessionHistory::changeOf(const QString& name, const QByteArray& sha256) const
{
    // Without sums there is nothing to compare, so a name found at the start gives Replaced even
    // where the bytes are equal.
    if (!m_beginHashesKnown)
        return m_beginNames.contains(name) ? FileChange::Replaced : FileChange::New;
    const auto found = m_beginSums.constFind(name);
    if (found == m_beginSums.cend())
        return FileChange::New;
    return *found == sha256 ? FileChange::Unchanged : FileChange::Changed;
}

void SessionHistory::onGenerationMade(const KeptGeneration& kept, const QString& error)
{
    m_kept = kept.stamp;
    for (const QString& line : kept.warnings)
        emit warning(line);
    if (error.isEmpty()) {
        m_beginSums = kept.sums;
        m_beginHashesKnown = true;
        if (!m_kept.isNull())
            m_outcome = HistoryOutcome{HistoryOutcome::Kind::Kept, m_kept.name()};
    } else {
        m_outcome.kind = HistoryOutcome::Kind::NotKept;
        // Must come before ready(): once the session stores files, its own new names would count
        // as found at the start.
        noteNamesFound();
        emit warning(QStringLiteral("Poprzednie pliki nie zostały zachowane: %1").arg(error));
    }
    // startEnd() sets m_ending before it waits for the generation, so a result delivered during
    // that wait ends here.
    if (m_ending)
        return;
    m_ready = true;
    emit ready();
}

void SessionHistory::awaitGeneration()
{
    if (!m_job)
        return;
    // The thread's end and its queued finished(), so that the stamp is known.
    m_job->wait();
    // Delivers the job's queued events now. Destroying the job first would discard them, and
    // m_kept would stay null.
    QCoreApplication::sendPostedEvents(m_job.get());
    m_job.reset();
}

void SessionHistory::end(const QHash<QString, ReceivedFile>& received)
{
    startEnd(received);
    waitForEnd();
}

void SessionHistory::startEnd(const QHash<QString, ReceivedFile>& received)
{
    if (!m_history)
        return;
    waitForEnd();
    m_ending = true;
    m_ready = false;
    awaitGeneration();
    const quint64 number = ++m_ends;
    const auto told = [this, number] {
        // The worker's finished() is queued to this object and outlives the job. After
        // waitForEnd() has told the end, it still arrives: m_ending is false by then, or a newer
        // end has raised m_ends.
        if (number == m_ends && m_ending)
            onEnded();
    };
    if (m_usable) {
        m_endJob = std::make_unique<SessionEndJob>(*m_history, m_kept, received, m_keep);
        connect(m_endJob.get(), &SessionEndJob::finished, this, told);
        m_endJob->start();
    } else {
        // Nothing to write without a usable folder, but ended() still comes from the event loop,
        // as with a job.
        QTimer::singleShot(0, this, told);
    }
}

void SessionHistory::waitForEnd()
{
    if (m_ending)
        onEnded();
}

void SessionHistory::onEnded()
{
    if (m_endJob) {
        // finished() is emitted while the thread still runs, so the results are read after the
        // wait and copied before the job is destroyed.
        m_endJob->wait();
        const SessionEnd outcome = m_endJob->outcome();
        const QString error = m_endJob->error();
        m_endJob.reset();
        if (!error.isEmpty()) {
            emit warning(QStringLiteral("Nie zapisano listy sum plików: %1").arg(error));
        } else {
            if (outcome.generationRemoved) {
                // Only the kind changes; the outcome keeps the stamp of the removed generation.
                m_outcome.kind = HistoryOutcome::Kind::Unchanged;
                emit generationRemoved(m_kept.name(), QStringLiteral("unchanged"));
            }
            for (const QString& stamp : outcome.pruned)
                emit generationRemoved(stamp, QStringLiteral("prune"));
            if (!outcome.statusLine.isEmpty())
                emit statusLine(outcome.statusLine);
            for (const QString& line : outcome.warnings)
                emit warning(line);
        }
    }
    // State and lock are cleared before ended(), so that a slot may call begin() on the same
    // folder at once.
    m_ending = false;
    m_lock.reset();
    m_history.reset();
    emit ended();
}

} // namespace norvane::history
