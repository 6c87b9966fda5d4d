/*
 * Runs the simulator executable through QProcess and gathers its output by signal: handlers
 * connected in the constructor append to m_out and m_err and set m_ended, and the waits run the
 * event loop so that they fire. The queries read these members, so they reflect what has arrived
 * so far. Nothing clears them between runs, so an object serves one run.
 */
#include "tests/support/DeviceSimulator.h"

#include "tests/support/SummaryLine.h"

#include <QFile>
#include <QTest>

DeviceSimulator::DeviceSimulator()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_err += m_process.readAllStandardError(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_out += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::finished, [this] { m_ended = true; });
}

DeviceSimulator::~DeviceSimulator()
{
    // m_err and m_out are destroyed before m_process, so the process has to end here, while the
    // handlers can still append to them.
    if (running()) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void DeviceSimulator::start(const QStringList &arguments)
{
    m_process.start(QStringLiteral(NORVANE_DEVICE_EXE), arguments);
}

bool DeviceSimulator::startOnPty(const QString &link, const QString &command, const QStringList &arguments)
{
    start(QStringList{command, "--pty", link, "--quiet"} + arguments);
    const QByteArray announcement = "pty: " + QFile::encodeName(link) + " -> ";
    // An early exit ends the wait too; the second test tells it from success.
    return QTest::qWaitFor([&] { return m_err.contains(announcement) || !running(); }, 10000)
        && m_err.contains(announcement);
}

bool DeviceSimulator::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    if (waitForEnd(timeoutMs))
        return true;
    m_process.kill();
    m_process.waitForFinished();
    return false;
}

bool DeviceSimulator::waitForEnd(int timeoutMs)
{
    return QTest::qWaitFor([this] { return !running(); }, timeoutMs);
}

QString DeviceSimulator::slavePath() const
{
    const qsizetype at = m_err.indexOf("pty: ");
    const qsizetype end = m_err.indexOf('\n', at);
    if (at < 0 || end < 0)
        return {};
    // "pty: /tmp/line -> /dev/pts/3" yields /dev/pts/3; a line whose newline has not come yet
    // counts as not announced.
    return QString::fromUtf8(m_err.mid(at, end - at)).section(QStringLiteral(" -> "), 1);
}

int DeviceSimulator::status() const
{
    // A process never started is not running either; m_ended tells the two apart.
    if (!m_ended || running())
        return -1;
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QMap<QString, QString> DeviceSimulator::summary() const
{
    return summaryFields(out());
}

QStringList DeviceSimulator::readableSummary() const
{
    QStringList lines = out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("summary: ")); });
    return lines;
}
