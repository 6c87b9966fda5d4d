/*
 * Reads the effective user and its groups, and turns ids into names or, failing that, digits.
 */
#include "platform/SystemUsers.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace norvane {

SystemUser currentSystemUser()
{
    SystemUser user;
    user.uid = ::geteuid();
    user.groups << ::getegid();
    // Asks only for the count. The effective group may be among these as well, so it can stand in
    // the list twice.
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        QList<gid_t> groups(count);
        const int got = ::getgroups(count, groups.data());
        for (int i = 0; i < got; ++i)
            user.groups << groups[i];
    }
    return user;
}

QString userName(uint uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(uint gid)
{
    const group* entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

} // namespace norvane
