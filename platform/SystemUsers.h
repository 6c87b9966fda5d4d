#pragma once

#include <QList>
#include <QString>

namespace norvane {

// The effective user of this process and its groups: the primary group and
// every supplementary one.
struct SystemUser {
    uint uid = 0;
    QList<uint> groups;
};

SystemUser currentSystemUser();

// A user's or a group's name, or its number where the system knows no name.
QString userName(uint uid);
QString groupName(uint gid);

} // namespace norvane
