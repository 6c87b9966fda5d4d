#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

// The program as a user starts it from a shell: a copy of its executable in
// a folder of its own, so that the settings file beside it is the test's,
// run as a process of its own with no display (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM) and its session log in that folder.
// The format that makes the shell's printf write these bytes: no QString
// carries a name that is not UTF-8, so a test names such a folder through
// octal escapes.
QString printfFormat(const QByteArray &bytes);

class NorvaneCommand {
public:
    explicit NorvaneCommand(const QString &folder);
    ~NorvaneCommand();

    bool valid() const { return m_valid; }
    // The copy, for a test that starts it in a way of its own.
    QString executable() const { return m_executable; }
    QString settingsPath() const;
    // Writes kestro.ini beside the copy.
    void writeSettings(const QString &text) const;
    // kestro.ini as it is now; empty when it is missing.
    QByteArray settings() const;
    QString sessionLog() const;
    // The log's events without their times, and without the " pid=N" that
    // ends the lines of the last command started (other processes' keep it).
    QStringList sessionEvents() const;
    qint64 lastProcessId() const { return m_lastProcessId; }

    void start(const QStringList &arguments);
    bool waitForFinished(int timeoutMs);
    // Starts, waits and gives the exit status.
    int run(const QStringList &arguments, int timeoutMs = 60000);
    // Ctrl-C as a terminal sends it.
    void interrupt();
    QProcess &process() { return m_process; }

    // After the end: the exit status (-1 for a crash), what it wrote, and the
    // fields of its summary line.
    int status() const;
    QString out() const { return QString::fromUtf8(m_out); }
    QString err() const { return QString::fromUtf8(m_err); }
    QStringList errLines() const { return err().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    QMap<QString, QString> summary() const;
    // For a failure message: everything the program said.
    QByteArray transcript() const { return m_err + m_out; }

private:
    QString m_folder;
    QString m_executable;
    bool m_valid = false;
    QProcess m_process;
    qint64 m_lastProcessId = 0;
    QByteArray m_out;
    QByteArray m_err;
};
