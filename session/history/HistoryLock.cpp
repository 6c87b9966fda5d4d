/*
 * Turns a QLockFile into an all-or-nothing claim on one working folder. acquire() prepares
 * .norvane, refuses a lock path that is something other than a regular file, then tries once
 * without waiting. The lock object is kept only after success, and m_heldByOther tells the caller
 * whether a refusal means a busy folder or an unusable one.
 */
#include "session/history/HistoryLock.h"

#include "session/history/FileSystem.h"
#include "session/history/HistoryError.h"

#include <QDir>

namespace norvane::history {

HistoryLock::HistoryLock(QString workingFolder)
    : m_folder(std::move(workingFolder))
{
}

HistoryLock::~HistoryLock() = default;

QString HistoryLock::lockPath(const QString& workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral(".norvane/lock"));
}

bool HistoryLock::acquire(QString* error)
{
    m_heldByOther = false;
    // Asking again while holding the lock succeeds without touching the file or error.
    if (held())
        return true;
    const QString path = lockPath(m_folder);
    try {
        ensureFolder(QDir(m_folder).filePath(QStringLiteral(".norvane")));
        const EntryKind kind = entryKind(path);
        if (kind != EntryKind::Missing && kind != EntryKind::File)
            throw HistoryError(QStringLiteral("%1 nie jest zwykłym plikiem").arg(QDir::toNativeSeparators(path)));
    } catch (const HistoryError& failure) {
        *error = failure.text();
        return false;
    }
    m_lock = std::make_unique<QLockFile>(path);
    // A holder that died leaves its lock behind; its process id tells so.
    // A live holder keeps it for as long as its session takes.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    // LockFailedError alone means that somebody else has the lock. Other errors leave
    // m_heldByOther false, and SessionHistory then lets the session run without history instead of
    // stopping it.
    if (m_lock->error() == QLockFile::LockFailedError) {
        m_heldByOther = true;
        qint64 pid = 0;
        QString host;
        QString application;
        m_lock->getLockInfo(&pid, &host, &application);
        *error = QStringLiteral("Folder roboczy %1 jest zajęty: używa go %2 (proces %3 na komputerze %4)")
                     .arg(QDir::toNativeSeparators(m_folder), application.isEmpty() ? QStringLiteral("inny program") : application)
                     .arg(pid)
                     .arg(host);
    } else {
        *error = QStringLiteral("Nie można założyć blokady %1").arg(QDir::toNativeSeparators(path));
    }
    m_lock.reset();
    return false;
}

void HistoryLock::release()
{
    m_lock.reset();
}

} // namespace norvane::history
