/*
 * Asks the kernel about processes, by signal 0 and through /proc. Answers hold only for the
 * moment: a process may end, and its pid be reused, right afterwards.
 */
#include "platform/Processes.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane {

bool processRunning(qint64 pid)
{
    // Signal 0 delivers nothing and only checks. EPERM proves that the process exists but belongs
    // to someone else; zero and negative pids would address groups.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

QString processCommand(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    // The kernel cuts this name to 15 bytes.
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Open descriptors show in /proc. Only links into /dev are looked at, so that
// no other file system (a network one that hangs) is asked about its files.
QList<qint64> processesWithDeviceOpen(quint64 device)
{
    QList<qint64> found;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return found;
    while (const dirent* process = ::readdir(processes)) {
        bool isNumber = false;
        const qint64 pid = QByteArray(process->d_name).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QByteArray fdFolder = "/proc/" + QByteArray(process->d_name) + "/fd/";
        DIR* descriptors = ::opendir(fdFolder.constData());
        if (!descriptors)
            continue;
        while (const dirent* descriptor = ::readdir(descriptors)) {
            const QByteArray link = fdFolder + descriptor->d_name;
            // Enough to see the prefix; readlink cuts a longer target and adds no terminator,
            // which the zeros supply.
            char target[16] = {};
            const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
            if (length < 5 || qstrncmp(target, "/dev/", 5) != 0)
                continue;
            struct stat opened {};
            // Compares device numbers, so a device opened through another node matches too.
            if (::stat(link.constData(), &opened) == 0 && S_ISCHR(opened.st_mode)
                && opened.st_rdev == device) {
                found << pid;
                // One match is enough, so a pid is listed once.
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

} // namespace norvane
