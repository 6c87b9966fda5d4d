#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// norvane-device, the device simulator, as a process of its own, once per
// object: what it writes is gathered as it comes, and it is killed if it
// still runs when the object goes. Every wait runs the event loop, so that a
// program under test or a scripted PC in this process goes on meanwhile.
class DeviceSimulator {
public:
    DeviceSimulator();
    ~DeviceSimulator();
    DeviceSimulator(const DeviceSimulator &) = delete;
    DeviceSimulator &operator=(const DeviceSimulator &) = delete;

    // Starts it with these arguments as they are, and returns at once.
    void start(const QStringList &arguments);
    // Starts command (save or load) quietly on a pseudo-terminal of its own
    // behind link, the other arguments after the line options, and returns
    // once the link is there and the program may open it; false when the
    // simulator did not announce it.
    bool startOnPty(const QString &link, const QString &command, const QStringList &arguments);
    // Starts it and waits for its end; false when it did not end within
    // timeoutMs (it is killed then).
    bool run(const QStringList &arguments, int timeoutMs);

    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // False when it did not end within timeoutMs.
    bool waitForEnd(int timeoutMs);
    QProcess &process() { return m_process; }
    // The slave of the pseudo-terminal it made, as it announced it
    // ("pty: LINK -> SLAVE"); empty until then.
    QString slavePath() const;

    // The exit status once it has ended: -1 for a crash, and while it runs.
    int status() const;
    // The fields of the machine-readable summary line, the readable summary
    // and the rest of what went to stdout, and what went to stderr.
    QMap<QString, QString> summary() const;
    QStringList readableSummary() const;
    QString out() const { return QString::fromUtf8(m_out); }
    QString errors() const { return QString::fromUtf8(m_err); }
    // For a failure message: everything the simulator said.
    QByteArray transcript() const { return m_err + m_out; }

private:
    QProcess m_process;
    bool m_ended = false;
    QByteArray m_err;
    QByteArray m_out;
};
