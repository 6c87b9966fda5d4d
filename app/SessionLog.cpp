#include "app/SessionLog.h"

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

void SessionLog::write(const QString& event)
{
    const QFileInfo info(m_path);
    QDir().mkpath(info.absolutePath());
    if (info.size() > RotateBytes) {
        const QString older = m_path + QStringLiteral(".1");
        QFile::remove(older);
        QFile::rename(m_path, older);
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    file.write((time + QLatin1Char(' ') + event + QLatin1Char('\n')).toUtf8());
}

} // namespace norvane
