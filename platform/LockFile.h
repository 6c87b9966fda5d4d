#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace norvane {

// A lock file held open, with an advisory lock on it that the system drops
// when its holder dies. It is never opened through a link.
class LockFile {
public:
    explicit LockFile(QString path);
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    enum class Opened {
        Created,  // a new file, made by this open
        Existing, // one that was there
        Vanished, // there a moment ago, removed before it could be opened
        Link,     // a symbolic link stands at the path
        Failed,   // errorText() says why
    };
    Opened open();
    bool isOpen() const { return m_handle >= 0; }

    enum class Locked {
        Held, // this file's advisory lock is this object's
        Busy, // another holds it
        None, // the file system has no advisory locks
    };
    // wait: until another holder lets the lock go, rather than Busy at once.
    Locked lock(bool wait);

    // True while the path still names the open file itself.
    bool namesOpenFile() const;
    QDateTime modified() const;
    QByteArray read(qint64 maxBytes) const;
    // Replaces the content, synced to the disk; false with errorText().
    bool write(const QByteArray& content);
    // Removes the path's entry (the file stays open).
    void removeName();
    void close();

    const QString& errorText() const { return m_errorText; }

private:
    QByteArray m_path;
    int m_handle = -1;
    QString m_errorText;
};

} // namespace norvane
