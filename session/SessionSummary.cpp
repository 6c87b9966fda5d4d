/*
 * Adds up the outcome of one or more device sessions and words it for the status line. The
 * driver's file signals feed the counts once follow() has connected them, while the front end
 * itself must call sessionBegun() and sessionEnded() around each session. Totals and name lists
 * run on across sessions; only the incomplete count and the clock start anew.
 */
#include "session/SessionSummary.h"

#include "engine/DataStore.h"
#include "session/SessionDriver.h"

#include <QDir>

namespace norvane {

void SessionSummary::follow(SessionDriver& driver, QObject* context)
{
    // The lambdas capture this, so the summary must outlive context or the driver; the connections
    // end with whichever of those two goes first.
    QObject::connect(&driver, &SessionDriver::fileReceived, context,
                     [this](const QString& name, qint64 size, bool complete) {
                         if (complete)
                             fileComplete(size);
                         else
                             fileIncomplete(name);
                     });
    QObject::connect(&driver, &SessionDriver::fileSent, context,
                     [this](const QString&, qint64 size) { fileComplete(size); });
    QObject::connect(&driver, &SessionDriver::fileMissing, context,
                     [this](const QString& name) { fileMissing(name); });
}

void SessionSummary::sessionBegun()
{
    ++m_sessions;
    m_incompleteInSession = 0;
    m_sessionClock.start();
}

void SessionSummary::sessionEnded()
{
    // Invalidating the clock afterwards makes a second call, or one without a begun session, add
    // nothing.
    if (m_sessionClock.isValid())
        m_sessionMs += m_sessionClock.elapsed();
    m_sessionClock.invalidate();
}

void SessionSummary::fileComplete(qint64 bytes)
{
    ++m_files;
    m_bytes += bytes;
}

void SessionSummary::fileIncomplete(const QString& name)
{
    // The count rises on every broken-off transfer, even when the name is already listed from an
    // earlier one.
    ++m_incompleteInSession;
    if (!m_incomplete.contains(name))
        m_incomplete << name;
}

void SessionSummary::fileMissing(const QString& name)
{
    if (!m_missing.contains(name))
        m_missing << name;
}

qint64 SessionSummary::elapsedMs() const
{
    // An invalid clock means no session is under way, so only the finished ones count.
    return m_sessionMs + (m_sessionClock.isValid() ? m_sessionClock.elapsed() : 0);
}

QString SessionSummary::secondsText() const
{
    return QString::number(static_cast<double>(elapsedMs()) / 1000.0, 'f', 1);
}

QStringList SessionSummary::partialsLeftBefore(const QString& folder) const
{
    const QString suffix = QLatin1String(PartialSuffix);
    QStringList left;
    if (folder.isEmpty())
        return left;
    const QStringList staged = QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::Files, QDir::Name);
    for (const QString& name : staged) {
        // The suffix is cut off to compare data file names: with A.01 in m_incomplete,
        // A.01.partial is skipped as this summary's own.
        if (!m_incomplete.contains(name.chopped(suffix.size())))
            left << name;
    }
    return left;
}

QString SessionSummary::bytesMeaning(bool writeSession)
{
    return writeSession ? QStringLiteral("wysłano") : QStringLiteral("zapisano na dysku");
}

QString SessionSummary::statusLine(bool writeSession, const QString& folder) const
{
    const QString separator = QStringLiteral(", ");
    // The texts go in by one multi-argument arg() call, after the numbers, so a percent sign in a
    // file name is not taken for a placeholder.
    QString line = QStringLiteral("Podsumowanie sesji: pliki: %1 (%2 B %3), czas: %4 s, niekompletne: %5")
                       .arg(m_files)
                       .arg(m_bytes)
                       .arg(bytesMeaning(writeSession), secondsText(),
                            m_incomplete.isEmpty() ? QStringLiteral("brak") : m_incomplete.join(separator));
    if (!m_missing.isEmpty())
        line += QStringLiteral(", brak w folderze roboczym: ") + m_missing.join(separator);
    const QStringList partials = partialsLeftBefore(folder);
    if (!partials.isEmpty())
        line += QStringLiteral(", pliki .partial z wcześniejszych sesji: ") + partials.join(separator);
    return line;
}

} // namespace norvane
