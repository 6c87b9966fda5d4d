/*
 * Has the kernel queue open events for the path, which opens() drains into a running total.
 */
#include "OpenWatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

OpenWatch::OpenWatch(const QString &path)
{
    // Without IN_NONBLOCK the read in opens() would wait once the queue is empty.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0)
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
}

OpenWatch::~OpenWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OpenWatch::opens()
{
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while (m_fd >= 0 && (length = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN)
                ++m_opens;
            // An event is followed by len bytes of name, so the step varies.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return m_opens;
}
