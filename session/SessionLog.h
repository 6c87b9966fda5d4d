#pragma once

#include <QString>

#include <memory>

class QFile;

namespace norvane {

// The record of every session that outlives the on-screen logs: one line per
// event, with its time in UTC, appended to sessions.log in the user's data
// folder. The file is opened at the first event and stays open, each line
// reaching it at once; it is never truncated: past 1 MiB it moves aside to
// sessions.log.1 (replacing an older one) and starts afresh.
class SessionLog {
public:
    // The log in userDataFolder().
    SessionLog();
    explicit SessionLog(QString path);
    SessionLog(SessionLog&&) noexcept;
    SessionLog& operator=(SessionLog&&) noexcept;
    ~SessionLog();

    const QString& path() const { return m_path; }

    // Adds "TIME event pid=N" and returns at once; a log that cannot be written
    // costs the session nothing.
    void write(const QString& event);

    static constexpr qint64 RotateBytes = 1024 * 1024;

private:
    bool open();

    QString m_path;
    std::unique_ptr<QFile> m_file;
    qint64 m_size = 0;
};

} // namespace norvane
