/*
 * Appends one timed line per event to a text file, moving a file that has grown too large aside
 * first and giving up silently when it cannot be opened.
 */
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
    QFile file(m_path);
    // A file that does not exist yet has size 0 and is not moved.
    if (file.size() > RotateBytes) {
        const QString older = m_path + QStringLiteral(".1");
        // QFile will not rename onto an existing file.
        QFile::remove(older);
        file.rename(older);
        // A successful rename leaves the object naming the moved file, so it is pointed back.
        file.setFileName(m_path);
    }
    const auto mode = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text;
    // The folder is made the first time only.
    if (!file.open(mode) && !(QDir().mkpath(QFileInfo(m_path).absolutePath()) && file.open(mode)))
        return;
    const QString time = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    file.write((time + QLatin1Char(' ') + event + QLatin1Char('\n')).toUtf8());
}

} // namespace norvane
