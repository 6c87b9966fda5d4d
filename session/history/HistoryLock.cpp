/*
 * Takes, refreshes and gives up the lock file of one working folder. acquire() opens or creates
 * the file, tries its flock, and where the file was already there reads its holder and time to
 * choose between refusing and taking over; then it writes its own three lines and starts a timer.
 * m_file is set only once the writing has worked, so it alone tells whether the lock is held. The
 * timer needs a running event loop in the thread that called acquire().
 */
#include "session/history/HistoryLock.h"

#include "platform/FileSystem.h"
#include "platform/HistoryError.h"
#include "platform/LockFile.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QTimer>

namespace norvane::history {

namespace {

// Bounds the read of a lock file, whatever size the file found there has.
constexpr qint64 MaxLockBytes = 4096;
// A lock removed or replaced between its open and its flock is tried again.
constexpr int Attempts = 10;

// "PID\nAPPLICATION\nCOMPUTER\n", as lock files have long been written.
struct LockHolder {
    qint64 pid = 0;
    QString application;
    QString host;
    // True only with a positive process number and a computer name; an empty application does not
    // matter.
    bool readable = false;
};

QString thisHost()
{
    return QSysInfo::machineHostName();
}

QByteArray ownContent()
{
    // The order of these lines is what parseHolder() relies on.
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QCoreApplication::applicationName().toUtf8() + '\n' + thisHost().toUtf8() + '\n';
}

LockHolder parseHolder(const QByteArray& bytes)
{
    LockHolder holder;
    const QList<QByteArray> lines = bytes.split('\n');
    // The closing newline gives a fourth, empty part. A file cut to "412\nx\n" still has three
    // parts, but the empty third one leaves it unreadable.
    if (lines.size() < 3)
        return holder;
    bool number = false;
    holder.pid = lines[0].trimmed().toLongLong(&number);
    holder.application = QString::fromUtf8(lines[1].trimmed());
    holder.host = QString::fromUtf8(lines[2].trimmed());
    holder.readable = number && holder.pid > 0 && !holder.host.isEmpty();
    return holder;
}

// flocked: this look holds the lock's flock, so no live holder of this
// program holds it, this process included.
bool processAlive(qint64 pid, bool flocked)
{
    // With the flock in hand, this process's own number was left by an earlier process that had
    // the same one. Without it, another HistoryLock of this process may hold the lock, so it
    // counts as alive.
    if (pid == QCoreApplication::applicationPid())
        return !flocked;
    return processRunning(pid);
}

QString whenText(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString applicationText(const LockHolder& holder)
{
    return holder.application.isEmpty() ? QStringLiteral("inny program") : holder.application;
}

} // namespace

HistoryLock::HistoryLock(QString workingFolder)
    : m_folder(std::move(workingFolder))
{
}

HistoryLock::~HistoryLock()
{
    release();
}

QString HistoryLock::lockPath(const QString& workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral(".norvane/lock"));
}

void HistoryLock::setRefreshInterval(int milliseconds)
{
    // Kept for the next acquire() too, as the timer exists only while the lock is held.
    m_refreshIntervalMs = milliseconds;
    if (m_refresh)
        m_refresh->setInterval(milliseconds);
}

// error must not be null: each refusal writes to it unchecked.
bool HistoryLock::acquire(QString* error)
{
    m_heldByOther = false;
    m_takenOverLine.clear();
    // Calling again while held succeeds without touching the file, but has already cleared the
    // line about a takeover.
    if (held())
        return true;
    const QString path = lockPath(m_folder);
    const QString shownPath = QDir::toNativeSeparators(path);
    const QString shownFolder = QDir::toNativeSeparators(m_folder);
    const QString cannot = QStringLiteral("Nie można założyć blokady %1").arg(shownPath);
    try {
        ensureFolder(QDir(m_folder).filePath(QStringLiteral(".norvane")));
        const EntryKind kind = entryKind(path);
        if (kind != EntryKind::Missing && kind != EntryKind::File)
            throw HistoryError(QStringLiteral("%1 nie jest zwykłym plikiem").arg(shownPath));
    } catch (const HistoryError& failure) {
        *error = failure.text();
        return false;
    }

    // Only a file that vanished or was replaced leads to another round, at once and with a fresh
    // LockFile; a lock held by another is refused in the first round that sees it.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        auto file = std::make_unique<LockFile>(path);
        const LockFile::Opened opened = file->open();
        if (opened == LockFile::Opened::Vanished)
            continue; // its holder has just released it
        if (opened == LockFile::Opened::Link) {
            *error = QStringLiteral("%1 nie jest zwykłym plikiem").arg(shownPath);
            return false;
        }
        if (opened == LockFile::Opened::Failed) {
            *error = QStringLiteral("%1: %2").arg(cannot, file->errorText());
            return false;
        }
        const bool created = opened == LockFile::Opened::Created;
        // A new lock is this one's before anyone can look into it, but a look
        // that came first may hold its flock for a moment: wait for that.
        const LockFile::Locked locked = file->lock(created);
        const bool busy = locked == LockFile::Locked::Busy;
        // Where the file system has no flock, the lock's content alone decides.
        if (!busy && !file->namesOpenFile())
            continue; // released or replaced meanwhile

        QString takenOver;
        if (!created) {
            const QDateTime changed = file->modified();
            const LockHolder holder = parseHolder(file->read(MaxLockBytes));
            const bool thisComputer = holder.readable && holder.host == thisHost();
            // Strictly more than 86400 seconds: 25 hours (90000) is old, 23 hours (82800) is not.
            // A time ahead of this clock gives a negative number and so is not old.
            const bool old = changed.secsTo(QDateTime::currentDateTime()) > StaleAfterSeconds;
            // Busy rules out a takeover before process or age is looked at. The process number is
            // tried only for this computer, since it means nothing on another.
            const bool stale
                = !busy && ((thisComputer && !processAlive(holder.pid, locked == LockFile::Locked::Held)) || old);
            if (!stale) {
                // Set in this branch alone, so callers can tell a folder in use from a lock that
                // cannot be made.
                m_heldByOther = true;
                if (!holder.readable)
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: blokada %2 nie mówi, kto go używa (zmieniona %3). "
                                            "Jeśli nic już go nie używa, usuń plik %2; po 24 godzinach bez zmian "
                                            "blokada zostanie przejęta sama")
                                 .arg(shownFolder, shownPath, whenText(changed));
                else if (thisComputer)
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: używa go %2 (proces %3 na komputerze %4). "
                                            "Jeśli ten proces już nie działa, usuń plik blokady %5")
                                 .arg(shownFolder, applicationText(holder))
                                 .arg(holder.pid)
                                 .arg(holder.host, shownPath);
                else
                    *error = QStringLiteral("Folder roboczy %1 jest zajęty: używa go %2 (proces %3 na komputerze %4). "
                                            "Jeśli na tamtym komputerze nic już go nie używa, usuń plik blokady %5; "
                                            "po 24 godzinach bez zmian blokada zostanie przejęta sama")
                                 .arg(shownFolder, applicationText(holder))
                                 .arg(holder.pid)
                                 .arg(holder.host, shownPath);
                return false;
            }
            // Put together before the write below replaces the old holder's lines, but published
            // only once that write has worked.
            takenOver = holder.readable
                ? QStringLiteral("Przejęto porzuconą blokadę %1: pozostawił ją %2 (proces %3 na komputerze %4), zmieniona %5")
                      .arg(shownPath, applicationText(holder))
                      .arg(holder.pid)
                      .arg(holder.host, whenText(changed))
                : QStringLiteral("Przejęto nieczytelną blokadę %1, zmienioną %2").arg(shownPath, whenText(changed));
        }

        if (!file->write(ownContent())) {
            // A new file left behind empty would be unreadable to the next acquire() and block it
            // until it is 24 hours old. A file that was there before stays.
            if (created)
                file->removeName();
            *error = QStringLiteral("%1: %2").arg(cannot, file->errorText());
            return false;
        }
        // Only a new file adds a name to the folder; a takeover rewrites one that is already
        // there.
        if (created) {
            try {
                syncFolder(QDir(m_folder).filePath(QStringLiteral(".norvane")));
            } catch (const HistoryError& failure) {
                file->removeName();
                *error = failure.text();
                return false;
            }
        }
        m_file = std::move(file);
        m_takenOverLine = takenOver;
        m_refresh = std::make_unique<QTimer>();
        m_refresh->setInterval(m_refreshIntervalMs);
        // The lambda's this stays valid because the destructor calls release(), which destroys the
        // timer first.
        QObject::connect(m_refresh.get(), &QTimer::timeout, m_refresh.get(), [this] { refresh(); });
        m_refresh->start();
        return true;
    }
    *error = cannot;
    return false;
}

// A failed rewrite changes nothing: the lock stays held, only its time ages.
void HistoryLock::refresh()
{
    if (held())
        m_file->write(ownContent());
}

void HistoryLock::release()
{
    // The timer goes first, so no refresh can run once the file is being given up.
    m_refresh.reset();
    if (!held())
        return;
    // Removed while still held, and only when the name is still this file.
    if (m_file->namesOpenFile())
        m_file->removeName();
    // From here held() is false, and a second release() or the destructor does nothing more.
    m_file.reset();
}

} // namespace norvane::history
