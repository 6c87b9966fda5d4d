#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// norvane-device as its own process on a pseudo-terminal of its own behind
// link: start() returns once the link is there, and the program may open it.
class DeviceSimulator {
public:
    explicit DeviceSimulator(QString link) : m_link(std::move(link)) {}
    ~DeviceSimulator();

    // Once per object. command is save or load; arguments follow the line
    // options. False when the simulator did not announce its pseudo-terminal.
    bool start(const QString &command, const QStringList &arguments);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Runs the event loop (the program under test may live in this process)
    // until the simulator has ended; false when it did not within timeoutMs.
    bool waitForEnd(int timeoutMs);
    QProcess &process() { return m_process; }

    // After the end: the exit status (-1 for a crash), the machine-readable
    // summary line's fields, the readable summary and what went to stderr.
    int status() const;
    QMap<QString, QString> summary() const;
    QStringList readableSummary() const;
    QString errors() const { return QString::fromUtf8(m_err); }
    // For a failure message: everything the simulator said.
    QByteArray transcript() const { return m_err + m_out; }

private:
    QString m_link;
    QProcess m_process;
    QByteArray m_err;
    QByteArray m_out;
};
