#include "session/SessionLog.h"

#include "platform/AppendFile.h"
#include "settings/InstallLocation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace norvane {

SessionLog::SessionLog()
    : SessionLog(QDir(userDataFolder()).filePath(QStringLiteral("sessions.log")))
{
}

SessionLog::SessionLog(QString path)
    : m_path(std::move(path))
{
}

SessionLog::SessionLog(SessionLog&&) noexcept = default;
SessionLog& SessionLog::operator=(SessionLog&&) noexcept = default;
SessionLog::~SessionLog() = default;

bool SessionLog::open()
{
    // The window and the command line may both have the log open; where the
    // system refuses the rename for now, the rotation waits for a later line.
    if (QFileInfo(m_path).size() > RotateBytes)
        renameAppendFile(m_path, m_path + QStringLiteral(".1"));
    m_file = std::make_unique<QFile>(m_path);
    // The folder is made the first time only.
    if (openForAppending(*m_file)
        || (QDir().mkpath(QFileInfo(m_path).absolutePath()) && openForAppending(*m_file))) {
        m_size = m_file->size();
        return true;
    }
    m_file.reset();
    return false;
}

void SessionLog::write(const QString& event)
{
    if (m_file && m_size > RotateBytes)
        m_file.reset();
    if (!m_file && !open())
        return;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The process tells the window's lines from the command line's.
    const QByteArray line =
        (time + QLatin1Char(' ') + event + QStringLiteral(" pid=%1\n").arg(QCoreApplication::applicationPid())).toUtf8();
    if (m_file->write(line) > 0)
        m_size += line.size();
}

} // namespace norvane
