// What stands in the way of opening a serial device, found without opening
// it; the system is asked through the platform library.
#include "serial/PortDiagnosis.h"

#include "platform/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cerrno>

#include "platform/DeviceNode.h"
#ifdef Q_OS_UNIX
#include "platform/Processes.h"
#include "platform/SystemUsers.h"
#endif

namespace norvane {

namespace {

// The path, with the port name that led to it where that differs.
QString named(const QString& path, const QString& portName)
{
    if (portName.isEmpty() || portName == path)
        return path;
    return QStringLiteral("%1 (%2)").arg(path, portName);
}

QString noDeviceText(const QString& tried)
{
    return QStringLiteral("Nie ma urządzenia %1.").arg(tried);
}

QString inUseText(const QString& path, const QList<PortHolder>& holders)
{
    if (holders.isEmpty())
        return QStringLiteral("Port %1 jest zajęty przez inny program.").arg(path);
    QStringList named;
    for (const PortHolder& holder : holders) {
        named << (holder.command.isEmpty()
                      ? QString::number(holder.pid)
                      : QStringLiteral("%1 (%2)").arg(QString::number(holder.pid), holder.command));
    }
    return QStringLiteral("Port %1 jest zajęty przez %2 %3.")
        .arg(path, holders.size() == 1 ? QStringLiteral("proces") : QStringLiteral("procesy"),
             named.join(QStringLiteral(", ")));
}

// QSerialPort's own rule on Unix: a name that is not a path is a device in /dev.
QString systemLocation(const QString& deviceName)
{
#ifdef Q_OS_UNIX
    if (deviceName.startsWith(QLatin1Char('/')) || deviceName.startsWith(QLatin1String("./"))
        || deviceName.startsWith(QLatin1String("../")))
        return deviceName;
    return QStringLiteral("/dev/") + deviceName;
#else
    return deviceName;
#endif
}

// The path tried, with the name that led to it where that differs: the COM
// number, or the bare name given for a device in /dev.
QString triedPath(const QString& devicePath, const QString& portName)
{
    return named(systemLocation(devicePath), portName.isEmpty() ? devicePath : portName);
}

void refuse(PortDiagnosis& result, PortProblem problem, const QString& reason)
{
    result.mayOpen = false;
    result.problem = problem;
    result.reason = reason;
}

QString notADeviceText(const QString& device, const DeviceNode& entry)
{
    if (entry.kind == DeviceNode::Kind::File)
        return QStringLiteral("%1 nie jest urządzeniem szeregowym, lecz zwykłym plikiem.")
            .arg(device);
    if (entry.kind == DeviceNode::Kind::Folder)
        return QStringLiteral("%1 nie jest urządzeniem szeregowym, lecz folderem.").arg(device);
    return QStringLiteral("%1 nie jest urządzeniem szeregowym.").arg(device);
}

#ifdef Q_OS_UNIX

// The mode's permission bits for reading and writing.
constexpr int OwnerReadWrite = 0600;
constexpr int GroupReadWrite = 0060;
constexpr int OthersReadWrite = 0006;

// The kernel's check for reading and writing: the owner's bits for the owner,
// else the group's for a member, else the others'; root passes every one.
bool mayReadWrite(const DeviceNode& device, const PortUser& user)
{
    if (user.uid == 0)
        return true;
    int needed = OthersReadWrite;
    if (device.owner == user.uid)
        needed = OwnerReadWrite;
    else if (user.groups.contains(device.group))
        needed = GroupReadWrite;
    return (device.permissions & needed) == needed;
}

QString noPermissionText(const QString& path, const DeviceNode& device, const PortUser& user)
{
    const bool groupWouldDo = (device.permissions & GroupReadWrite) == GroupReadWrite
                              && device.owner != user.uid && !user.groups.contains(device.group);
    if (groupWouldDo) {
        // A group joined takes effect at the next login only.
        const QString name = groupName(device.group);
        return QStringLiteral("Brak uprawnień do %1: dołącz do grupy %2 "
                              "(sudo usermod -aG %2 $USER) i zaloguj się ponownie.")
            .arg(path, name);
    }
    if ((device.permissions & OwnerReadWrite) == OwnerReadWrite && device.owner != user.uid)
        return QStringLiteral("Brak uprawnień do %1: otworzyć go może tylko użytkownik %2.")
            .arg(path, userName(device.owner));
    return QStringLiteral("Brak uprawnień do %1 (prawa %2, właściciel %3, grupa %4).")
        .arg(path, QString::number(device.permissions, 8).rightJustified(4, QLatin1Char('0')),
             userName(device.owner), groupName(device.group));
}


// A lock file starts with the holder's pid in decimal: QLockFile writes it
// on a line of its own, other programs pad it with blanks. Locks of
// processes that have ended are left over, not held.
void addLockHolders(const QStringList& lockFiles, QMap<qint64, PortHolder>& holders)
{
    for (const QString& path : lockFiles) {
        QFile lock(path);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool isNumber = false;
        const qint64 pid = lock.readLine(64).trimmed().toLongLong(&isNumber);
        if (isNumber && processRunning(pid))
            holders.insert(pid, {pid, processCommand(pid)});
    }
}

// Lock files for the path itself and, where it is a link such as
// /dev/serial/by-id/..., for the device it leads to: another program may
// have opened the device by that name.
QStringList lockFileCandidates(const QString& location, const QStringList& lockDirectories)
{
    QStringList names{serialLockFileName(location)};
    const QString target = QFileInfo(location).canonicalFilePath();
    if (!target.isEmpty() && serialLockFileName(target) != names.constFirst())
        names << serialLockFileName(target);
    QStringList files;
    for (const QString& folder : lockDirectories) {
        for (const QString& name : names)
            files << folder + QLatin1Char('/') + name;
    }
    return files;
}

#endif

} // namespace

PortUser PortUser::current()
{
    PortUser user;
#ifdef Q_OS_UNIX
    const SystemUser system = currentSystemUser();
    user.uid = system.uid;
    user.groups = system.groups;
#endif
    return user;
}

QStringList serialLockDirectories()
{
#ifdef Q_OS_UNIX
    return {QStringLiteral("/var/lock"),        QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),             QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock")};
#else
    return {};
#endif
}

QString serialLockFileName(const QString& devicePath)
{
    QString name = devicePath;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

PortDiagnosis diagnosePort(const QString& devicePath, const QString& portName,
                           const PortUser& user, const QStringList& lockDirectories)
{
    PortDiagnosis result;
    result.devicePath = devicePath;
#ifdef Q_OS_UNIX
    const QString location = systemLocation(devicePath);
    const DeviceNode entry = inspectDeviceNode(location);
    if (entry.kind == DeviceNode::Kind::Missing) {
        refuse(result, PortProblem::NoDevice, noDeviceText(triedPath(devicePath, portName)));
        return result;
    }
    if (entry.kind == DeviceNode::Kind::Unreadable) {
        refuse(result, PortProblem::SystemError,
               QStringLiteral("Nie można sprawdzić %1: %2.").arg(triedPath(devicePath, portName), entry.errorText));
        return result;
    }
    result.exists = true;
    result.isCharDevice = entry.kind == DeviceNode::Kind::CharDevice;
    if (!result.isCharDevice) {
        refuse(result, PortProblem::NotADevice, notADeviceText(triedPath(devicePath, portName), entry));
        return result;
    }
    if (!mayReadWrite(entry, user)) {
        refuse(result, PortProblem::NoPermission, noPermissionText(location, entry, user));
        return result;
    }
    QMap<qint64, PortHolder> holders;
    addLockHolders(lockFileCandidates(location, lockDirectories), holders);
    for (const qint64 pid : processesWithDeviceOpen(entry.device))
        holders.insert(pid, {pid, processCommand(pid)});
    result.holders = holders.values();
    if (!result.holders.isEmpty()) {
        refuse(result, PortProblem::InUse, inUseText(location, result.holders));
        return result;
    }
    result.mayOpen = true;
#else
    // Without opening a port Windows tells only whether its name is a
    // device: who holds it, and whether it answers, only the open shows.
    Q_UNUSED(user);
    Q_UNUSED(lockDirectories);
    const DeviceNode entry = inspectDeviceNode(devicePath);
    switch (entry.kind) {
    case DeviceNode::Kind::Missing:
        refuse(result, PortProblem::NoDevice, noDeviceText(triedPath(devicePath, portName)));
        break;
    case DeviceNode::Kind::Unreadable:
        refuse(result, PortProblem::SystemError,
               QStringLiteral("Nie można sprawdzić %1: %2.").arg(named(devicePath, portName), entry.errorText));
        break;
    case DeviceNode::Kind::CharDevice:
        result.exists = true;
        result.isCharDevice = true;
        result.mayOpen = true;
        break;
    default:
        result.exists = true;
        refuse(result, PortProblem::NotADevice, notADeviceText(named(devicePath, portName), entry));
        break;
    }
#endif
    return result;
}

PortDiagnosis diagnoseOpenFailure(const QString& devicePath, const QString& portName,
                                  QSerialPort::SerialPortError error, const QString& errorText)
{
    PortDiagnosis result = diagnosePort(devicePath, portName);
    // A device that is not opened exclusively can be shared, so a holder
    // explains only a refusal: QSerialPort reports its lock file taken, and
    // an exclusive holder, both as a PermissionError.
    const bool holderExplains = result.problem != PortProblem::InUse
                                || error == QSerialPort::PermissionError;
    if (!result.mayOpen && holderExplains)
        return result;
    const QString systemReason = systemErrorText(errorText);
#ifdef Q_OS_WIN
    // Windows' own codes as QSerialPort passes them on: ERROR_FILE_NOT_FOUND
    // (no such port), ERROR_ACCESS_DENIED (another program has it open;
    // Windows names none); any other is the driver's refusal.
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        refuse(result, PortProblem::NoDevice, noDeviceText(triedPath(devicePath, portName)));
        break;
    case QSerialPort::PermissionError:
        refuse(result, PortProblem::InUse, inUseText(devicePath, {}));
        break;
    default:
        refuse(result, PortProblem::SystemError,
               QStringLiteral("Nie można otworzyć %1: %2.").arg(devicePath, systemReason));
        break;
    }
#else
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::ResourceError:
        // The node is there but no port answers behind it, as for a ttyS
        // number the computer has no serial port for.
        refuse(result, PortProblem::NoDevice,
               QStringLiteral("Urządzenie %1 istnieje, ale nie odpowiada: %2.")
                   .arg(triedPath(devicePath, portName), systemReason));
        break;
    default:
        // The system's "busy": another program holds the device exclusively,
        // one that left no lock file and is none of this user's.
        if (systemReason == systemErrorText(EBUSY)) {
            refuse(result, PortProblem::InUse, inUseText(systemLocation(devicePath), {}));
            break;
        }
        refuse(result, PortProblem::SystemError,
               QStringLiteral("Nie można otworzyć %1: %2.").arg(systemLocation(devicePath), systemReason));
        break;
    }
#endif
    return result;
}

} // namespace norvane
