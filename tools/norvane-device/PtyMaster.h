#pragma once

#include <QByteArray>
#include <QString>

namespace norvane::device {

// A pseudo-terminal of the simulator's own: the simulator works its master
// side, and the PC program opens its slave, through a symbolic link, as it
// opens a serial device. The simulator keeps a descriptor of the slave open
// as well, so that the slave's input queue can be watched: closing the master
// discards what the PC has not read yet. All system calls of the simulator
// live in PtyMaster.cpp; where there are no pseudo-terminals supported() is
// false and make() fails.
class PtyMaster {
public:
    static bool supported();

    enum class Made { Ok, LinkOccupied, Failed };

    PtyMaster() = default;
    ~PtyMaster();
    PtyMaster(const PtyMaster &) = delete;
    PtyMaster &operator=(const PtyMaster &) = delete;

    // Creates the pseudo-terminal and makes linkPath a symbolic link to its
    // slave, replacing a symbolic link already there in one step; anything
    // else at linkPath is left alone (LinkOccupied). The link is removed again
    // by close(), and also when the process is ended by SIGINT, SIGTERM or SIGHUP.
    Made make(const QString &linkPath, QString *error);
    QString slavePath() const { return m_slavePath; }

    // A program holds the slave as a serial port: it has switched off echo and
    // line editing, as a serial port program does when it opens the port (and
    // as QSerialPort undoes when it closes it).
    bool slaveInUse() const;
    // Bytes sent that the slave's reader has not taken yet, as far as they
    // have reached the slave.
    qint64 unreadBySlave() const;

    // Waits up to milliseconds for bytes from the slave's side and appends all
    // that have come to into; the count appended, -1 when reading failed.
    qint64 receive(QByteArray *into, int milliseconds, QString *error);
    // Writes all size bytes, waiting up to timeoutMs for room.
    bool send(const char *data, qint64 size, int timeoutMs, QString *error);

    // Removes the link when it still leads to this slave, and closes both sides.
    void close();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_linkPath;
};

} // namespace norvane::device
