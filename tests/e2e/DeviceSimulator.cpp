/*
 * Runs the device simulator as a child process and collects what it prints. start() connects the
 * output handlers before launching it; they fill m_err and m_out while the event loop runs, as it
 * does inside the waits. The status and summaries are complete only after waitForEnd() has
 * returned true.
 */
#include "DeviceSimulator.h"

#include <QFile>
#include <QTest>

DeviceSimulator::~DeviceSimulator()
{
    // A test that fails midway leaves the process running; it is ended here before m_process is
    // destroyed.
    if (running()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool DeviceSimulator::start(const QString &command, const QStringList &arguments)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_err += m_process.readAllStandardError(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_out += m_process.readAllStandardOutput(); });
    m_process.start(QStringLiteral(NORVANE_DEVICE_EXE),
                    QStringList{command, "--pty", m_link, "--quiet"} + arguments);
    const QByteArray announcement = "pty: " + QFile::encodeName(m_link) + " -> ";
    // The wait also stops when the process ends, so an early exit fails at once instead of after
    // 10 seconds; the second look for the announcement tells the two apart.
    return QTest::qWaitFor([&] { return m_err.contains(announcement) || !running(); }, 10000)
        && m_err.contains(announcement);
}

bool DeviceSimulator::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !running(); }, timeoutMs);
}

int DeviceSimulator::status() const
{
    // A crash gives -1, so it cannot pass for an exit code of 0.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QMap<QString, QString> DeviceSimulator::summary() const
{
    QMap<QString, QString> fields;
    for (const QString &line : QString::fromUtf8(m_out).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("summary: ")))
            continue;
        // 9 is the length of "summary: ". From "files=4 missing=1" come files → 4 and missing → 1;
        // a further "=" stays in the value.
        for (const QString &pair : line.mid(9).split(QLatin1Char(' ')))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return fields;
}

QStringList DeviceSimulator::readableSummary() const
{
    QStringList lines = QString::fromUtf8(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("summary: ")); });
    return lines;
}
