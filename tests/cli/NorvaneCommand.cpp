/*
 * Runs a private copy of the program as a child process and collects what it writes. The
 * constructor prepares the copy and its environment, start() empties the buffers, and the output
 * handlers and waitForFinished() fill them for status(), out() and summary() to be read after the
 * end. One QProcess serves each object, so its commands run one after another.
 */
#include "NorvaneCommand.h"

#include "tests/support/FolderContents.h"
#include "tests/support/SummaryLine.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <csignal>

NorvaneCommand::NorvaneCommand(const QString &folder)
    : m_folder(folder), m_executable(QDir(folder).filePath(QStringLiteral("norvane")))
{
    // QFile::copy() does not overwrite, so the folder must not hold a "norvane" yet; otherwise
    // valid() is false.
    m_valid = QFile::copy(QStringLiteral(NORVANE_EXE), m_executable)
              && QFile::setPermissions(m_executable, QFile::permissions(QStringLiteral(NORVANE_EXE)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    // sessionLog() looks for data/norvane/sessions.log below this folder, so the two paths must
    // change together.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(folder).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput,
                     [this] { m_out += m_process.readAllStandardOutput(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError,
                     [this] { m_err += m_process.readAllStandardError(); });
}

NorvaneCommand::~NorvaneCommand()
{
    // Ended here, while the buffers still exist: m_process is declared before m_out and m_err and
    // so is destroyed after them, and its handlers append to both.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString printfFormat(const QByteArray &bytes)
{
    QString format;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        // The byte 0xB3 becomes \263 and a backslash \134. With all three digits written, a digit
        // that follows in the name is not drawn into the escape.
        if (value >= 0x80 || byte == '\\')
            format += QStringLiteral("\\%1").arg(value, 3, 8, QChar('0'));
        else
            format += byte == '%' ? QStringLiteral("%%") : QString(QChar(byte));
    }
    return format;
}

QString NorvaneCommand::settingsPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("kestro.ini"));
}

void NorvaneCommand::writeSettings(const QString &text) const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        qFatal("cannot write %s", qPrintable(file.fileName()));
}

QByteArray NorvaneCommand::settings() const
{
    return fileContent(settingsPath());
}

QString NorvaneCommand::sessionLog() const
{
    return QString::fromUtf8(fileContent(QDir(m_folder).filePath(QStringLiteral("data/norvane/sessions.log"))));
}

QStringList NorvaneCommand::sessionEvents() const
{
    // Only start() records this id; a command started through process() keeps its pid in the
    // events.
    const QString ownProcess = QStringLiteral(" pid=%1").arg(m_lastProcessId);
    QStringList events;
    for (const QString &line : sessionLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString event = line.section(QLatin1Char(' '), 1);
        if (event.endsWith(ownProcess))
            event.chop(ownProcess.size());
        events << event;
    }
    return events;
}

void NorvaneCommand::start(const QStringList &arguments)
{
    m_out.clear();
    m_err.clear();
    m_process.start(m_executable, arguments);
    m_process.waitForStarted();
    // Kept now, since processId() gives 0 once the program has ended.
    m_lastProcessId = m_process.processId();
}

bool NorvaneCommand::waitForFinished(int timeoutMs)
{
    // A program already ended sends no further finished(), and the loop would run for the whole
    // time-out.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The event loop runs meanwhile: a simulator or a window in this process goes on.
    loop.exec();
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
    return m_process.state() == QProcess::NotRunning;
}

int NorvaneCommand::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    // -2 means that the time ran out, and the program may still be running; -1 is left for a
    // crash.
    return waitForFinished(timeoutMs) ? status() : -2;
}

void NorvaneCommand::interrupt()
{
    ::kill(static_cast<pid_t>(m_process.processId()), SIGINT);
}

int NorvaneCommand::status() const
{
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QMap<QString, QString> NorvaneCommand::summary() const
{
    return summaryFields(out());
}
