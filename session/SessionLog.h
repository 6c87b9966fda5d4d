#pragma once

#include <QString>

#include <memory>

namespace norvane {

// The record of every session that outlives the on-screen logs: one line per
// event, with its time in UTC, appended to sessions.log in the user's data
// folder. The file is opened at the first event and stays open; the lines
// gather in memory and reach it at the latest FlushIntervalMs after they were
// written, at flush() and when the log goes, so that a session's messages
// cost no write to the disk each and a killed program loses at most that
// much of its record, never a data file. It is never truncated: past 1 MiB it
// moves aside to sessions.log.1 (replacing an older one) and starts afresh.
class SessionLog {
public:
    // The log in userDataFolder().
    SessionLog();
    explicit SessionLog(QString path);
    SessionLog(SessionLog&&) noexcept;
    SessionLog& operator=(SessionLog&&) noexcept;
    ~SessionLog();

    const QString& path() const;

    // Adds "TIME event pid=N" and returns at once; a log that cannot be written
    // costs the session nothing.
    void write(const QString& event);
    // Every line written so far reaches the file now: the end of a session.
    void flush();

    static constexpr qint64 RotateBytes = 1024 * 1024;
    static constexpr int FlushIntervalMs = 1000;

private:
    // Kept apart so that the flush timer's target stays put when the log moves.
    struct Buffer;
    std::unique_ptr<Buffer> m_buffer;
};

} // namespace norvane
