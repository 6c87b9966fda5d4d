#pragma once

#include <QString>

#include <memory>

class QTimer;

namespace norvane {
class LockFile;
}

namespace norvane::history {

// One read session, restore or removal at a time in a working folder: the
// file .norvane/lock, held from acquire() until release() or the object's
// end. It names its holder (process, application, computer) and carries an
// flock() for as long as it is held, which the system drops when the holder
// dies; the holder rewrites it every hour, so its time shows it is alive.
//
// A lock found in place is stale, and taken over, when its holder is a dead
// process on this computer, or when it comes from another computer or cannot
// be read and has not been rewritten for 24 hours. A lock whose flock is
// held is never taken.
class HistoryLock {
public:
    explicit HistoryLock(QString workingFolder);
    ~HistoryLock();
    HistoryLock(const HistoryLock&) = delete;
    HistoryLock& operator=(const HistoryLock&) = delete;

    // Makes .norvane when missing and takes the lock at once or not at all.
    // False with the line to show in error: the holder (application, process
    // and computer) and how to remove the lock when another has it, or why
    // the lock cannot be taken.
    bool acquire(QString* error);
    // After a refused acquire(): true when another holds the lock, false
    // when .norvane or the lock file cannot be used at all.
    bool heldByOther() const { return m_heldByOther; }
    // After an acquire() that took over a stale lock: the status line that
    // says so; empty otherwise.
    const QString& takenOverLine() const { return m_takenOverLine; }
    void release();
    bool held() const { return m_file != nullptr; }

    // How often the holder rewrites its lock; an hour unless a test shortens it.
    void setRefreshInterval(int milliseconds);

    static QString lockPath(const QString& workingFolder);
    // A lock unchanged for longer than this may be taken when its holder
    // cannot be checked.
    static constexpr qint64 StaleAfterSeconds = 24 * 3600;
    static constexpr int RefreshIntervalMs = 3600 * 1000;

private:
    void refresh();

    QString m_folder;
    std::unique_ptr<LockFile> m_file;
    bool m_heldByOther = false;
    QString m_takenOverLine;
    int m_refreshIntervalMs = RefreshIntervalMs;
    std::unique_ptr<QTimer> m_refresh;
};

} // namespace norvane::history
