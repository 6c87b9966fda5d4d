#include "session/SessionLog.h"

#include "platform/AppendFile.h"
#include "settings/InstallLocation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace norvane {

namespace {
// Lines past this wait no longer for the timer.
constexpr qsizetype FlushBytes = 64 * 1024;
} // namespace

struct SessionLog::Buffer {
    explicit Buffer(QString path)
        : path(std::move(path))
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { flush(); });
    }

    bool open();
    void flush();

    QString path;
    std::unique_ptr<QFile> file;
    qint64 size = 0;
    QByteArray pending;
    // Since the oldest line in pending was written: a busy event loop that
    // keeps the timer waiting does not keep the lines from the file.
    QElapsedTimer pendingSince;
    QTimer timer;
};

SessionLog::SessionLog()
    : SessionLog(QDir(userDataFolder()).filePath(QStringLiteral("sessions.log")))
{
}

SessionLog::SessionLog(QString path)
    : m_buffer(std::make_unique<Buffer>(std::move(path)))
{
}

SessionLog::SessionLog(SessionLog&&) noexcept = default;
SessionLog& SessionLog::operator=(SessionLog&& other) noexcept
{
    if (m_buffer)
        m_buffer->flush();
    m_buffer = std::move(other.m_buffer);
    return *this;
}

SessionLog::~SessionLog()
{
    if (m_buffer)
        m_buffer->flush();
}

const QString& SessionLog::path() const
{
    return m_buffer->path;
}

bool SessionLog::Buffer::open()
{
    // The window and the command line may both have the log open; where the
    // system refuses the rename for now, the rotation waits for a later line.
    if (QFileInfo(path).size() > RotateBytes)
        renameAppendFile(path, path + QStringLiteral(".1"));
    file = std::make_unique<QFile>(path);
    // The folder is made the first time only.
    if (openForAppending(*file) || (QDir().mkpath(QFileInfo(path).absolutePath()) && openForAppending(*file))) {
        size = file->size();
        return true;
    }
    file.reset();
    return false;
}

void SessionLog::Buffer::flush()
{
    timer.stop();
    if (pending.isEmpty())
        return;
    if (file && size > RotateBytes)
        file.reset();
    if ((file || open()) && file->write(pending) > 0)
        size += pending.size();
    pending.clear();
}

void SessionLog::write(const QString& event)
{
    Buffer& buffer = *m_buffer;
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The process tells the window's lines from the command line's; asking
    // the system for it costs a call for every line.
    static const QString processEnd = QStringLiteral(" pid=%1\n").arg(QCoreApplication::applicationPid());
    if (buffer.pending.isEmpty())
        buffer.pendingSince.start();
    buffer.pending += (time + QLatin1Char(' ') + event + processEnd).toUtf8();
    if (buffer.pending.size() >= FlushBytes || buffer.pendingSince.hasExpired(FlushIntervalMs))
        buffer.flush();
    else if (!buffer.timer.isActive())
        buffer.timer.start(FlushIntervalMs);
}

void SessionLog::flush()
{
    m_buffer->flush();
}

} // namespace norvane
