#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace norvane::history {

// One read session, restore or removal at a time in a working folder: a
// QLockFile in its .norvane folder, held from acquire() until release() or
// the object's end, and freed by the system when its holder dies.
class HistoryLock {
public:
    explicit HistoryLock(QString workingFolder);
    ~HistoryLock();

    // Makes .norvane when missing and takes the lock at once or not at all.
    // False with the line to show in error: the holder (application, process
    // and computer) when another has it, or why the lock cannot be taken.
    bool acquire(QString* error);
    // After a refused acquire(): true when another holds the lock, false
    // when .norvane or the lock file cannot be used at all.
    bool heldByOther() const { return m_heldByOther; }
    void release();
    bool held() const { return m_lock && m_lock->isLocked(); }

    static QString lockPath(const QString& workingFolder);

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    bool m_heldByOther = false;
};

} // namespace norvane::history
