/*
 * Turns inotify records about a set of folders into events that name the folder by its position in
 * the order of adding. add appends watch numbers to one vector and keepFirst cuts it from the end,
 * so positions of the folders kept stay valid. take drains the non-blocking descriptor and maps
 * each record back through that vector.
 */
#include "FolderWatch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace norvane::fuzz {

FolderWatch::FolderWatch()
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool FolderWatch::add(const std::string& folder)
{
    if (m_fd < 0)
        return false;
    const int watch = inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM);
    if (watch < 0)
        return false;
    m_watches.push_back(watch);
    return true;
}

void FolderWatch::keepFirst(std::size_t count)
{
    // A watch whose folder is gone has ended already; removing it fails harmlessly.
    while (m_watches.size() > count) {
        inotify_rm_watch(m_fd, m_watches.back());
        m_watches.pop_back();
    }
}

bool FolderWatch::take(std::vector<Event>& events)
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        // An empty queue shows as EAGAIN and is the normal way out of the loop; any other error
        // counts as lost events.
        if (got < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            if (event.mask & IN_Q_OVERFLOW)
                return false;
            // Records of a watch that keepFirst dropped may still be queued; their number is no
            // longer found, so they are skipped.
            const auto folder = std::find(m_watches.begin(), m_watches.end(), event.wd);
            if (folder != m_watches.end() && event.len > 0) {
                const char* name = buffer + at + sizeof event;
                events.push_back({static_cast<std::size_t>(folder - m_watches.begin()),
                                  std::string(name, strnlen(name, event.len)), (event.mask & IN_ISDIR) != 0,
                                  (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0});
            }
            // event.len counts the null padding after the name, so this lands on the next record.
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}

} // namespace norvane::fuzz
