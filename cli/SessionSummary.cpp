/*
 * Adds up the sessions, files, bytes and time of one command and turns them into its closing
 * lines. sessionBegun and sessionEnded bracket each session, while the file calls add to the
 * totals and name lists. A session still running when lines is called has its time so far counted
 * in.
 */
#include "cli/SessionSummary.h"

namespace norvane::cli {

void SessionSummary::sessionBegun()
{
    ++m_sessions;
    // Starts afresh with each session, unlike the totals and name lists, which run on to the end
    // of the command.
    m_incompleteInSession = 0;
    m_sessionClock.start();
}

void SessionSummary::sessionEnded()
{
    if (m_sessionClock.isValid())
        m_sessionMs += m_sessionClock.elapsed();
    // A second call without a new session finds the clock invalid and adds no time twice.
    m_sessionClock.invalidate();
}

void SessionSummary::fileComplete(qint64 bytes)
{
    ++m_files;
    m_bytes += bytes;
}

void SessionSummary::fileIncomplete(const QString& name)
{
    // Counted even when the name is already listed from an earlier session, so a repeated failure
    // still marks this one.
    ++m_incompleteInSession;
    if (!m_incomplete.contains(name))
        m_incomplete << name;
}

void SessionSummary::fileMissing(const QString& name)
{
    if (!m_missing.contains(name))
        m_missing << name;
}

QStringList SessionSummary::lines(const QString& command, ExitStatus status) const
{
    const qint64 ms = m_sessionMs + (m_sessionClock.isValid() ? m_sessionClock.elapsed() : 0);
    // 12345 ms reads 12.3, with a point whatever the locale.
    const QString seconds = QString::number(static_cast<double>(ms) / 1000.0, 'f', 1);
    QStringList lines{
        QStringLiteral("Sesje: %1, pliki: %2 (%3 B), czas: %4 s").arg(m_sessions).arg(m_files).arg(m_bytes).arg(seconds),
        QStringLiteral("Niekompletne pliki: %1")
            .arg(m_incomplete.isEmpty() ? QStringLiteral("brak") : m_incomplete.join(QStringLiteral(", "))),
    };
    if (!m_missing.isEmpty())
        lines << QStringLiteral("Brak w folderze roboczym: %1").arg(m_missing.join(QStringLiteral(", ")));
    lines << QStringLiteral("summary: command=%1 status=%2 sessions=%3 files=%4 bytes=%5 seconds=%6 incomplete=%7 "
                            "missing=%8")
                 .arg(command)
                 .arg(toInt(status))
                 .arg(m_sessions)
                 .arg(m_files)
                 .arg(m_bytes)
                 .arg(seconds)
                 .arg(m_incomplete.size())
                 .arg(m_missing.size());
    return lines;
}

} // namespace norvane::cli
