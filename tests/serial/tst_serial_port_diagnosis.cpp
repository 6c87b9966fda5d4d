// Why a port cannot be opened, told without opening it: real files, folders,
// pseudo-terminals with chosen owners and modes, and real holders of them.
#include "serial/SerialLineError.h"
#include "serial/PortDiagnosis.h"
#include "serial/SerialLine.h"
#include "tests/support/DevicePty.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

using namespace norvane;
using norvane::test::DevicePty;

// Lets PortProblem be a column of test data, which Qt Test stores by meta type. The macro belongs
// at global scope, hence the full name.
Q_DECLARE_METATYPE(norvane::PortProblem)

namespace {

// Serves as user id and as group id. The expected reasons spell these ids as names (nobody,
// dialout for 20, tty for 5), so the system's user and group lists must agree, as Debian's do.
constexpr uint Nobody = 65534;
constexpr uint Dialout = 20;
constexpr uint Tty = 5;

// The pseudo-terminals here are made free: the test holds only their masters,
// so the slave has no holder but the ones a test makes.

// Gives the pair's slave side an owner and a mode of the test's choosing.
bool setOwner(const DevicePty& pty, uint uid, uint gid, mode_t mode)
{
    // Giving a file away takes root, so the tests that call this skip themselves first when they
    // run as anyone else.
    const QByteArray path = QFile::encodeName(pty.slavePath());
    return ::chown(path.constData(), uid, gid) == 0 && ::chmod(path.constData(), mode) == 0;
}

// The kernel keeps a command name of at most 15 bytes.
QString thisCommand()
{
    // An executable called tst_serial_port_diagnosis is therefore expected as "tst_serial_port".
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
}

qint64 thisPid()
{
    return QCoreApplication::applicationPid();
}

// Text for failure messages, such as "812 sleep, 840 cat".
QString holders(const PortDiagnosis& diagnosis)
{
    QStringList named;
    for (const PortHolder& holder : diagnosis.holders)
        named << QStringLiteral("%1 %2").arg(holder.pid).arg(holder.command);
    return named.join(QStringLiteral(", "));
}

// Runs check in a child process as the user nobody with no other group, and
// returns what it wrote to out; empty when the child could not become nobody.
QByteArray asNobody(const std::function<QByteArray()>& check)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    // The child works on a copy of the whole test process. Changing its user leaves the test as
    // root, and only the bytes sent through the pipe come back.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray result;
        // The order matters: groups and group id go first, because after the user id has changed
        // the process no longer has the right to change them. Setting the real, effective and
        // saved ids together leaves no way back to root.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(Nobody, Nobody, Nobody) == 0
            && ::setresuid(Nobody, Nobody, Nobody) == 0)
            result = check();
        // The child then ends by _exit, which skips the exit handlers and the unflushed output it
        // copied from the test; a normal return would carry on running the tests a second time.
        const ssize_t written = ::write(channel[1], result.constData(), result.size());
        ::_exit(written == result.size() ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray result;
    char chunk[512];
    ssize_t n;
    // read reports the end only when no process holds the write end any more, which is why the
    // parent closed its own copy first.
    while ((n = ::read(channel[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, n);
    ::close(channel[0]);
    // Waiting comes after reading. A child with more output than the pipe holds would otherwise
    // block in write while the parent waits for it to end.
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

} // namespace

// The tests go from the outside in: first diagnosePort on paths, permissions and holders, then
// diagnoseOpenFailure with an error handed to it, and last SerialLine, whose exception carries the
// diagnosis.
class PortDiagnosisTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsAtThePath_data();
    void whatIsAtThePath();
    void permissionsOfTheDevice_data();
    void permissionsOfTheDevice();
    void anOrdinaryUserIsToldWhatTheKernelDoes_data();
    void anOrdinaryUserIsToldWhatTheKernelDoes();
    void holdersAreNamed_data();
    void holdersAreNamed();
    void twoHoldersAreBothNamed();
    void aFailedOpenFoldsInTheSystemsReason_data();
    void aFailedOpenFoldsInTheSystemsReason();
    void aFailedOpenOfThePortCarriesTheCause_data();
    void aFailedOpenOfThePortCarriesTheCause();
};

void PortDiagnosisTest::whatIsAtThePath_data()
{
    QTest::addColumn<QString>("entry"); // made in a temporary folder
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("isCharDevice");
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("reason"); // %1: the path asked about

    QTest::newRow("missing") << "none" << false << false << PortProblem::NoDevice
                             << "Nie ma urządzenia %1 (COM1).";
    // The path leads through a regular file, for which the system reports another error than for a
    // missing name; the answer must be the same.
    QTest::newRow("below a file") << "file/tty" << false << false << PortProblem::NoDevice
                                  << "Nie ma urządzenia %1 (COM1).";
    QTest::newRow("regular file") << "file" << true << false << PortProblem::NotADevice
                                  << "%1 (COM1) nie jest urządzeniem szeregowym, lecz zwykłym plikiem.";
    QTest::newRow("folder") << "folder" << true << false << PortProblem::NotADevice
                            << "%1 (COM1) nie jest urządzeniem szeregowym, lecz folderem.";
    QTest::newRow("free pseudo-terminal") << "pty" << true << true << PortProblem::None << "";
    QTest::newRow("pseudo-terminal named as QSerialPort names it")
        << "pty without /dev/" << true << true << PortProblem::None << "";
    QTest::newRow("link to a pseudo-terminal") << "link" << true << true << PortProblem::None << "";
}

void PortDiagnosisTest::whatIsAtThePath()
{
    QFETCH(QString, entry);
    QFETCH(bool, exists);
    QFETCH(bool, isCharDevice);
    QFETCH(PortProblem, problem);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DevicePty pty;
    QVERIFY(pty.isValid());
    // Every row gets the same file, folder and link, and its entry only picks a path among them.
    // "none" and "file/tty" are never made.
    QFile file(folder.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QDir(folder.path()).mkdir("folder"));
    QVERIFY(QFile::link(pty.slavePath(), folder.filePath("link")));

    // The pseudo-terminal lies outside the folder, so its two rows replace this path. mid(5) cuts
    // off "/dev/": "/dev/pts/3" becomes "pts/3".
    QString path = folder.filePath(entry);
    if (entry == "pty")
        path = pty.slavePath();
    else if (entry == "pty without /dev/")
        path = pty.slavePath().mid(5);

    const PortDiagnosis diagnosis = diagnosePort(path, "COM1");

    // The path is reported as it was asked, also for a link or a name without /dev/.
    QCOMPARE(diagnosis.devicePath, path);
    QCOMPARE(diagnosis.exists, exists);
    QCOMPARE(diagnosis.isCharDevice, isCharDevice);
    QCOMPARE(diagnosis.problem, problem);
    QCOMPARE(diagnosis.mayOpen, problem == PortProblem::None);
    // An empty text has no %1 to fill, and QString::arg warns about that, so it is compared as it
    // is.
    QCOMPARE(diagnosis.reason, reason.isEmpty() ? QString() : reason.arg(path));
    // The test process holds the master side here, which must not count as holding the port.
    QVERIFY2(diagnosis.holders.isEmpty(), qPrintable(holders(diagnosis)));
}

void PortDiagnosisTest::permissionsOfTheDevice_data()
{
    QTest::addColumn<uint>("ownerUid");
    QTest::addColumn<uint>("ownerGid");
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QList<uint>>("groups");
    QTest::addColumn<QString>("reason"); // %1: the device; empty: may open

    // The rows fill %2 and put "%1" back in place of itself, leaving the device for the test to
    // fill in. Both go into one arg call, since a second call would replace the restored %1 with
    // the group.
    const QString join = QStringLiteral(
        "Brak uprawnień do %1: dołącz do grupy %2 (sudo usermod -aG %2 $USER) i zaloguj się ponownie.");
    // 0660 gives owner and group reading and writing and others nothing. The user is neither, but
    // membership would be enough, so the advice is to join.
    QTest::newRow("not in dialout") << 0u << Dialout << 0660 << Nobody << QList<uint>{Nobody}
                                    << join.arg("%1", "dialout");
    // The advice names the group of the device at hand: being in dialout does not help with a
    // device of tty.
    QTest::newRow("not in the device's own group")
        << 0u << Tty << 0660 << Nobody << QList<uint>{Nobody, Dialout} << join.arg("%1", "tty");
    QTest::newRow("member of dialout") << 0u << Dialout << 0660 << Nobody
                                       << QList<uint>{Nobody, Dialout} << QString();
    // The group digit 2 allows writing only, while a port is opened for both directions. Joining
    // tty would change nothing, so only the owner is named.
    QTest::newRow("group may only write")
        << 0u << Tty << 0620 << Nobody << QList<uint>{Nobody}
        << "Brak uprawnień do %1: otworzyć go może tylko użytkownik root.";
    QTest::newRow("the owner's own device") << Nobody << Dialout << 0600 << Nobody
                                            << QList<uint>{Nobody} << QString();
    QTest::newRow("another user's device") << 0u << 0u << 0600 << Nobody << QList<uint>{Nobody}
                                           << "Brak uprawnień do %1: otworzyć go może tylko użytkownik root.";
    // The owner's bits decide for the owner, whatever the group's allow.
    QTest::newRow("owner refused, group allowed")
        << Nobody << Dialout << 0060 << Nobody << QList<uint>{Nobody, Dialout}
        << "Brak uprawnień do %1 (prawa 0060, właściciel nobody, grupa dialout).";
    // Neither owner nor group fits, so the last digit decides, and 6 allows reading and writing.
    QTest::newRow("open to everyone") << 0u << 0u << 0666 << Nobody << QList<uint>{Nobody}
                                      << QString();
    // Permission bits do not bind user 0, even when none is set.
    QTest::newRow("root passes every mode") << Nobody << Nobody << 0000 << 0u << QList<uint>{0u}
                                            << QString();
}

void PortDiagnosisTest::permissionsOfTheDevice()
{
    QFETCH(uint, ownerUid);
    QFETCH(uint, ownerGid);
    QFETCH(int, mode);
    QFETCH(uint, uid);
    QFETCH(QList<uint>, groups);
    QFETCH(QString, reason);

    if (::geteuid() != 0)
        QSKIP("giving a device to another owner needs root");
    DevicePty pty;
    QVERIFY(pty.isValid());
    QVERIFY(setOwner(pty, ownerUid, ownerGid, static_cast<mode_t>(mode)));

    // The user is passed in, so the answer is worked out for that user while the test itself stays
    // root.
    const PortDiagnosis diagnosis = diagnosePort(pty.slavePath(), "COM2", PortUser{uid, groups});

    QCOMPARE(diagnosis.reason, reason.isEmpty() ? QString() : reason.arg(pty.slavePath()));
    QCOMPARE(diagnosis.mayOpen, reason.isEmpty());
    QCOMPARE(diagnosis.problem, reason.isEmpty() ? PortProblem::None : PortProblem::NoPermission);
    QVERIFY(diagnosis.exists);
    QVERIFY(diagnosis.isCharDevice);
}

void PortDiagnosisTest::anOrdinaryUserIsToldWhatTheKernelDoes_data()
{
    QTest::addColumn<uint>("ownerGid");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("mayOpen");
    // The device belongs to root in each row and the child is in neither group, so the last digit
    // decides: 0 refuses, 6 allows.
    QTest::newRow("dialout device") << Dialout << 0660 << false;
    QTest::newRow("root's own device") << 0u << 0600 << false;
    QTest::newRow("device open to everyone") << Dialout << 0666 << true;
}

void PortDiagnosisTest::anOrdinaryUserIsToldWhatTheKernelDoes()
{
    QFETCH(uint, ownerGid);
    QFETCH(int, mode);
    QFETCH(bool, mayOpen);

    if (::geteuid() != 0)
        QSKIP("becoming another user needs root");
    DevicePty pty;
    QVERIFY(pty.isValid());
    QVERIFY(setOwner(pty, 0, ownerGid, static_cast<mode_t>(mode)));
    const QString path = pty.slavePath();

    // The child's own identity and its real open of the device, beside what
    // the diagnosis predicts for it.
    const QByteArray seen = asNobody([path] {
        // Read inside the child, after the change of user, so it must show the new identity and
        // not the one the test started with.
        const PortUser user = PortUser::current();
        // The diagnosis has to come before the open, as the child's own descriptor would make the
        // device count as in use.
        const PortDiagnosis diagnosis = diagnosePort(path);
        // O_NOCTTY keeps the terminal from becoming the controlling one, and O_NONBLOCK keeps open
        // from waiting for a carrier.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        QStringList groups;
        for (uint gid : user.groups)
            groups << QString::number(gid);
        // Five lines in a fixed order: user, groups, prediction, outcome, reason. The reason is
        // last and may be empty; split keeps empty parts, so there are still five.
        return QStringList{QString::number(user.uid), groups.join(','),
                           diagnosis.mayOpen ? "may" : "may not", fd >= 0 ? "opened" : "refused",
                           diagnosis.reason}
            .join('\n')
            .toUtf8();
    });

    const QStringList lines = QString::fromUtf8(seen).split('\n');
    // A child that could not become nobody sends nothing, which splits into a single line and
    // fails here.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QString::number(Nobody));
    // setgroups emptied the list of further groups, so the group id alone remains, named once.
    QCOMPARE(lines[1], QString::number(Nobody));
    // The kernel's answer is compared before the prediction, so a row that is wrong about the
    // kernel is not blamed on the diagnosis.
    QCOMPARE(lines[3], mayOpen ? "opened" : "refused");
    QCOMPARE(lines[2], mayOpen ? "may" : "may not");
    // Only the device of dialout that refuses leads to advice to join; for root's own device with
    // 0600 no group would help.
    if (ownerGid == Dialout && !mayOpen)
        QVERIFY2(lines[4].contains("dołącz do grupy dialout"), qPrintable(lines[4]));
}

void PortDiagnosisTest::holdersAreNamed_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("askByLink");
    // QSerialPort leaves both its descriptor and its lock file.
    QTest::newRow("QSerialPort here") << "QSerialPort" << false;
    QTest::newRow("QSerialPort here, asked by a link") << "QSerialPort" << true;
    // Without a lock file: seen by the descriptor alone.
    QTest::newRow("plain open here") << "open" << false;
    // Without a descriptor to see, as for a process of another user: only
    // QSerialPort's own lock file tells, also when asked by another name.
    QTest::newRow("QSerialPort's lock file alone") << "lock only" << false;
    QTest::newRow("QSerialPort's lock file alone, asked by a link") << "lock only" << true;
}

void PortDiagnosisTest::holdersAreNamed()
{
    QFETCH(QString, holder);
    QFETCH(bool, askByLink);

    DevicePty pty;
    QVERIFY(pty.isValid());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath("by-id-port0");
    QVERIFY(QFile::link(pty.slavePath(), link));

    // Declared at this level so that the port stays open, with its lock file, until the diagnosis
    // has been checked.
    QSerialPort port;
    int plain = -1;
    if (holder == "open") {
        plain = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(plain >= 0);
    } else {
        port.setPortName(pty.slavePath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    }
    if (holder == "lock only") {
        // The port's descriptor now leads to /dev/null; its lock file stays.
        const int null = ::open("/dev/null", O_RDWR);
        QVERIFY(null >= 0);
        // dup2 closes the slave side and puts /dev/null under the same descriptor number.
        // QSerialPort notices nothing and keeps its lock, so no descriptor leads to the slave any
        // more.
        QVERIFY(::dup2(null, port.handle()) >= 0);
        ::close(null);
    }
    // Runs also when a failed check returns early; -1 marks the rows that opened nothing this way.
    const auto closePlain = qScopeGuard([plain] {
        if (plain >= 0)
            ::close(plain);
    });

    // The lock file was made for the slave's own name. Asked by the link, the diagnosis has to
    // follow it to find that lock.
    const QString asked = askByLink ? link : pty.slavePath();
    const PortDiagnosis diagnosis = diagnosePort(asked);

    QCOMPARE(diagnosis.problem, PortProblem::InUse);
    QVERIFY(!diagnosis.mayOpen);
    // An open QSerialPort is seen twice, by its descriptor and by its lock file, both with the
    // same process id; it must be listed once.
    QCOMPARE(diagnosis.holders.size(), 1);
    QCOMPARE(diagnosis.holders[0].pid, thisPid());
    QCOMPARE(diagnosis.holders[0].command, thisCommand());
    // The reason repeats the name that was asked, so a link stays a link in the message.
    QCOMPARE(diagnosis.reason, QStringLiteral("Port %1 jest zajęty przez proces %2 (%3).")
                                   .arg(asked, QString::number(thisPid()), thisCommand()));
}

void PortDiagnosisTest::twoHoldersAreBothNamed()
{
    DevicePty pty;
    QVERIFY(pty.isValid());
    // A lock folder of the test's own, handed to diagnosePort as its last argument, so the
    // system's lock folders need not be written to.
    QTemporaryDir locks;
    QVERIFY(locks.isValid());
    QProcess other;
    // A live process with a known command name. It never opens the device, so only the lock file
    // can point to it.
    other.start("sleep", {"30"});
    QVERIFY(other.waitForStarted());
    const auto stop = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    // Another program's lock file, in the older style that pads the pid.
    QFile lock(QDir(locks.path()).filePath(serialLockFileName(pty.slavePath())));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Process id 4321 is written as six blanks, 4321 and a line end, so the reader has to skip the
    // blanks.
    lock.write(QByteArray::number(other.processId()).rightJustified(10, ' ') + '\n');
    lock.close();
    const int plain = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(plain >= 0);
    const auto closePlain = qScopeGuard([plain] { ::close(plain); });

    const PortDiagnosis diagnosis =
        diagnosePort(pty.slavePath(), {}, PortUser::current(), {locks.path()});

    QCOMPARE(diagnosis.problem, PortProblem::InUse);
    // The holders are expected by rising process id. Ids start over after the highest, so the
    // child's is not sure to be the larger one.
    QList<qint64> pids{thisPid(), other.processId()};
    std::sort(pids.begin(), pids.end());
    const auto named = [](qint64 pid) {
        return QStringLiteral("%1 (%2)")
            .arg(QString::number(pid), pid == thisPid() ? thisCommand() : QStringLiteral("sleep"));
    };
    QCOMPARE(diagnosis.reason, QStringLiteral("Port %1 jest zajęty przez procesy %2, %3.")
                                   .arg(pty.slavePath(), named(pids[0]), named(pids[1])));

    // A lock whose process has ended holds nothing.
    ::close(plain);
    other.kill();
    // Waiting also collects the ended process; until then its id would still exist and the lock
    // could seem held.
    QVERIFY(other.waitForFinished());
    // The lock file is still in the folder, so the answer depends on whether its process lives and
    // not on the file being there.
    const PortDiagnosis afterwards = diagnosePort(pty.slavePath(), {}, PortUser::current(), {locks.path()});
    QVERIFY2(afterwards.mayOpen, qPrintable(afterwards.reason));
    QVERIFY(afterwards.holders.isEmpty());
}

void PortDiagnosisTest::aFailedOpenFoldsInTheSystemsReason_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<PortProblem>("problem");
    QTest::addColumn<QString>("reason"); // %1: the device

    // The system's English text is expected in Polish at the end of the reason, for this row and
    // for the others whose wording is known.
    QTest::newRow("no port behind the node")
        << QSerialPort::ResourceError << "Input/output error" << PortProblem::NoDevice
        << "Urządzenie %1 (COM3) istnieje, ale nie odpowiada: błąd wejścia/wyjścia.";
    QTest::newRow("device gone meanwhile")
        << QSerialPort::DeviceNotFoundError << "No such device" << PortProblem::NoDevice
        << "Urządzenie %1 (COM3) istnieje, ale nie odpowiada: nie ma takiego urządzenia.";
    // Refused though its permissions allow and nobody is seen to hold it:
    // a holder the system does not show, or an access rule beyond the mode.
    QTest::newRow("busy, holder not shown")
        << QSerialPort::PermissionError << "Device or resource busy" << PortProblem::InUse
        << "Port %1 jest zajęty przez inny program.";
    // QSerialPort gives the same error code here as for the busy device above, so only the text
    // tells the two apart.
    QTest::newRow("refused, no holder seen")
        << QSerialPort::PermissionError << "Permission denied" << PortProblem::SystemError
        << "Nie można otworzyć %1: brak uprawnień.";
    // The text ends in a full stop, unlike those of the other rows, and must be recognised all the
    // same.
    QTest::newRow("not a terminal")
        << QSerialPort::UnsupportedOperationError << "Inappropriate ioctl for device."
        << PortProblem::SystemError << "Nie można otworzyć %1: to nie jest terminal.";
    // An uncommon error keeps the system's own words.
    QTest::newRow("another system error")
        << QSerialPort::UnknownError << "Protocol error" << PortProblem::SystemError
        << "Nie można otworzyć %1: Protocol error.";
}

void PortDiagnosisTest::aFailedOpenFoldsInTheSystemsReason()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, errorText);
    QFETCH(PortProblem, problem);
    QFETCH(QString, reason);

    DevicePty pty;
    QVERIFY(pty.isValid());

    // The device is free and open to the test, so looking at it finds no obstacle; the cause can
    // only come from the error and text passed in.
    const PortDiagnosis diagnosis = diagnoseOpenFailure(pty.slavePath(), "COM3", error, errorText);

    QCOMPARE(diagnosis.problem, problem);
    QVERIFY(!diagnosis.mayOpen);
    QVERIFY(diagnosis.exists);
    QCOMPARE(diagnosis.reason, reason.arg(pty.slavePath()));
}

void PortDiagnosisTest::aFailedOpenOfThePortCarriesTheCause_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<PortProblem>("problem");
    QTest::newRow("missing device") << "missing" << PortProblem::NoDevice;
    QTest::newRow("regular file") << "file" << PortProblem::NotADevice;
    QTest::newRow("held by another port") << "held" << PortProblem::InUse;
    // /dev/null is a character device that opens without trouble, so the failure shows only when
    // it is used as a terminal.
    QTest::newRow("a device that is no terminal") << "/dev/null" << PortProblem::SystemError;
}

void PortDiagnosisTest::aFailedOpenOfThePortCarriesTheCause()
{
    QFETCH(QString, device);
    QFETCH(PortProblem, problem);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    DevicePty pty;
    QVERIFY(pty.isValid());
    // Kept outside the branch that opens it: it has to hold the device until the second port has
    // tried.
    SerialLine holder;
    QString path = device;
    if (device == "missing") {
        path = folder.filePath("ttyUSB0");
    } else if (device == "file") {
        path = folder.filePath("file");
        QFile file(path);
        // The file is closed at the end of this branch but stays in the folder, so the port finds
        // a regular file.
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (device == "held") {
        path = pty.slavePath();
        holder.setDeviceResolver([path](const QString&) { return path; });
        holder.open();
    }

    SerialLine port;
    // The port goes by COM4 while the resolver leads it to the path; the checks below look for
    // both in the reason.
    port.setDeviceName("COM4");
    port.setDeviceResolver([path](const QString&) { return path; });
    try {
        port.open();
        QFAIL("the port opened");
    } catch (const SerialLineError& error) {
        const PortDiagnosis& diagnosis = error.diagnosis();
        QCOMPARE(diagnosis.problem, problem);
        QCOMPARE(diagnosis.devicePath, path);
        QVERIFY(!diagnosis.mayOpen);
        QVERIFY2(diagnosis.reason.contains(path), qPrintable(diagnosis.reason));
        // Only the reasons about a missing or wrong device carry the port's name beside the path;
        // those for a port in use or a system error give the path alone.
        if (problem == PortProblem::NoDevice || problem == PortProblem::NotADevice)
            QVERIFY2(diagnosis.reason.contains("(COM4)"), qPrintable(diagnosis.reason));
        // The holder is this same process, seen by descriptor and by lock file, and still counts
        // as one.
        if (problem == PortProblem::InUse)
            QCOMPARE(diagnosis.holders.size(), 1);
    }
    // A failed open must leave the port closed, so that it can be tried again.
    QVERIFY(!port.isOpen());
}

// Makes a QCoreApplication, which thisCommand asks for its path; no display is needed.
QTEST_GUILESS_MAIN(PortDiagnosisTest)
#include "tst_serial_port_diagnosis.moc"
