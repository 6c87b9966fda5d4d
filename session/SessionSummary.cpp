#include "session/SessionSummary.h"

#include "engine/DataStore.h"
#include "session/SessionDriver.h"

#include <QDir>

#include <algorithm>

namespace norvane {

void SessionSummary::follow(SessionDriver& driver, QObject* context)
{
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
    QObject::connect(&driver, &SessionDriver::fileStored, context,
                     [this](const QString& name, history::FileChange change) { fileStored(name, change); });
    QObject::connect(&driver, &SessionDriver::historyEnded, context,
                     [this](const history::HistoryOutcome& outcome) { historyEnded(outcome); });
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

namespace {

// How much a file's change says, for a file received in several sessions.
int weightOf(history::FileChange change)
{
    switch (change) {
    case history::FileChange::Unchanged:
        return 0;
    case history::FileChange::Replaced:
        return 1;
    case history::FileChange::Changed:
        return 2;
    case history::FileChange::New:
        return 3;
    }
    return 0;
}

int weightOf(history::HistoryOutcome::Kind kind)
{
    using Kind = history::HistoryOutcome::Kind;
    switch (kind) {
    case Kind::Off:
        return 0;
    case Kind::NothingToKeep:
        return 1;
    case Kind::Unchanged:
        return 2;
    case Kind::Kept:
        return 3;
    case Kind::NotKept:
        return 4;
    }
    return 0;
}

} // namespace

void SessionSummary::fileStored(const QString& name, history::FileChange change)
{
    const auto known = m_stored.constFind(name);
    if (known == m_stored.cend() || weightOf(change) > weightOf(*known))
        m_stored.insert(name, change);
}

void SessionSummary::historyEnded(const history::HistoryOutcome& outcome)
{
    // A later kept set is the newer one.
    if (weightOf(outcome.kind) >= weightOf(m_history.kind))
        m_history = outcome;
}

int SessionSummary::countOf(history::FileChange change) const
{
    return int(std::count(m_stored.cbegin(), m_stored.cend(), change));
}

QStringList SessionSummary::newOrChanged() const
{
    QStringList names;
    for (auto it = m_stored.cbegin(); it != m_stored.cend(); ++it) {
        if (*it != history::FileChange::Unchanged)
            names << it.key();
    }
    return names;
}

QString SessionSummary::changesText() const
{
    QString text = QStringLiteral("nowe: %1, zmienione: %2, bez zmian: %3")
                       .arg(newFiles())
                       .arg(changedFiles())
                       .arg(unchangedFiles());
    if (replacedFiles() > 0)
        text += QStringLiteral(", zastąpione bez porównania: %1").arg(replacedFiles());
    return text;
}

QString SessionSummary::namesText() const
{
    const QStringList names = newOrChanged();
    QString text = names.mid(0, NamedFiles).join(QStringLiteral(", "));
    if (names.size() > NamedFiles)
        text += QStringLiteral(" i %1 innych").arg(names.size() - NamedFiles);
    return text;
}

QString SessionSummary::historyField() const
{
    using Kind = history::HistoryOutcome::Kind;
    switch (m_history.kind) {
    case Kind::Off:
        return QStringLiteral("off");
    case Kind::NothingToKeep:
        return QStringLiteral("empty");
    case Kind::Unchanged:
        return QStringLiteral("unchanged");
    case Kind::Kept:
        return m_history.stamp;
    case Kind::NotKept:
        return QStringLiteral("none");
    }
    return {};
}

QString SessionSummary::historyText() const
{
    using Kind = history::HistoryOutcome::Kind;
    QString state;
    switch (m_history.kind) {
    case Kind::Off:
        state = QStringLiteral("wyłączona (Keep=0)");
        break;
    case Kind::NothingToKeep:
        state = QStringLiteral("zbędna (folder nie miał plików z danymi)");
        break;
    case Kind::Unchanged:
        state = QStringLiteral("zbędna (sesja niczego nie zmieniła)");
        break;
    case Kind::Kept:
        state = m_history.stamp;
        break;
    case Kind::NotKept:
        state = QStringLiteral("nie powstała");
        break;
    }
    return QStringLiteral("kopia poprzednich plików: ") + state;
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
    QString line =
        QStringLiteral("Podsumowanie sesji: folder roboczy %1, pliki: %2 (%3 B %4), czas: %5 s, niekompletne: %6")
            .arg(QDir::toNativeSeparators(folder))
            .arg(m_files)
            .arg(m_bytes)
            .arg(bytesMeaning(writeSession), secondsText(),
                 m_incomplete.isEmpty() ? QStringLiteral("brak") : m_incomplete.join(separator));
    if (!writeSession) {
        line += separator + changesText();
        const QString names = namesText();
        if (!names.isEmpty())
            line += QStringLiteral(", nowe lub zmienione: ") + names;
    }
    if (!m_missing.isEmpty())
        line += QStringLiteral(", brak w folderze roboczym: ") + m_missing.join(separator);
    const QStringList partials = partialsLeftBefore(folder);
    if (!partials.isEmpty())
        line += QStringLiteral(", pliki .partial z wcześniejszych sesji: ") + partials.join(separator);
    if (!writeSession)
        line += separator + historyText();
    return line;
}

} // namespace norvane
