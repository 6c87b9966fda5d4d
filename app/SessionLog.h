#pragma once

#include <QString>

namespace norvane {

// The record of every session that outlives the on-screen logs: one line per
// event, with its local time, appended to sessions.log in the user's data
// folder. The file is opened for each line and never truncated; past 1 MiB it
// moves aside to sessions.log.1 (replacing an older one) and starts afresh.
class SessionLog {
public:
    // The log in the application's local data folder.
    SessionLog();
    explicit SessionLog(QString path);

    const QString& path() const { return m_path; }

    // Adds "TIME event" and returns at once; a log that cannot be written
    // costs the session nothing.
    void write(const QString& event);

    static constexpr qint64 RotateBytes = 1024 * 1024;

private:
    QString m_path;
};

} // namespace norvane
