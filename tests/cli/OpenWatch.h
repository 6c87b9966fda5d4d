#pragma once

#include <QString>

// Counts the opens of a file, a device node included, while it lives
// (inotify, Linux): a command that must not open a device is caught even
// when it opens and closes it at once.
class OpenWatch {
public:
    explicit OpenWatch(const QString &path);
    ~OpenWatch();
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool valid() const { return m_watch >= 0; }
    // Opens seen since the watch began.
    int opens();

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};
