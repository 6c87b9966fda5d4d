#pragma once

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

namespace norvane {

// A process that has the device open or holds its lock file.
struct PortHolder {
    qint64 pid = 0;
    QString command; // its command name; empty where the system does not tell
};

// The user on whose behalf the device would be opened.
struct PortUser {
    uint uid = 0;
    QList<uint> groups; // the primary group and every supplementary one

    // The effective user and groups of this process.
    static PortUser current();
};

enum class PortProblem {
    None,         // nothing found that stands in the way of opening
    NoDevice,     // no device at the path, or none behind its node
    NotADevice,   // the path is a file, a folder or another non-device
    NoPermission, // the device's permissions refuse this user
    InUse,        // another process has it or its lock file
    SystemError,  // after a failed open only: the system's own reason
};

// Why a serial device can or cannot be opened by a user.
struct PortDiagnosis {
    QString devicePath;
    bool exists = false;
    bool isCharDevice = false;
    bool mayOpen = false;
    PortProblem problem = PortProblem::None;
    QList<PortHolder> holders; // by pid, each process once
    QString reason;            // one line for the operator; empty while mayOpen
};

// The folders QSerialPort keeps its lock files in, in the order it tries them.
QStringList serialLockDirectories();

// The lock file name QSerialPort uses for a device: "LCK..ttyUSB0" for /dev/ttyUSB0.
QString serialLockFileName(const QString& devicePath);

// Looks at the device without opening it: an open raises DTR and RTS, which
// can disturb the device or a session running on it. portName ("COM1") is
// shown beside the path where it helps to find the mapping that named it.
// Only the lock files in lockDirectories are consulted.
PortDiagnosis diagnosePort(const QString& devicePath, const QString& portName = {},
                           const PortUser& user = PortUser::current(),
                           const QStringList& lockDirectories = serialLockDirectories());

// After QSerialPort failed to open devicePath with error and errorText: the
// look at the device, and where that finds nothing in the way, what the
// error itself says. The result never has mayOpen.
PortDiagnosis diagnoseOpenFailure(const QString& devicePath, const QString& portName,
                                  QSerialPort::SerialPortError error, const QString& errorText);

} // namespace norvane
