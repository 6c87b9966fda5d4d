#include "session/SessionLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace norvane {

SessionLog::SessionLog()
    : SessionLog(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                     .filePath(QStringLiteral("sessions.log")))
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
    if (QFileInfo(m_path).size() > RotateBytes) {
        const QString older = m_path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(m_path, older);
    }
    m_file = std::make_unique<QFile>(m_path);
    const auto mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered;
    // The folder is made the first time only.
    if (m_file->open(mode) || (QDir().mkpath(QFileInfo(m_path).absolutePath()) && m_file->open(mode))) {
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
