#include "cli/FileProgress.h"

#include <algorithm>

namespace norvane::cli {

void FileProgress::begin(const QString& name, bool sending)
{
    m_active = true;
    m_sending = sending;
    m_name = name;
    m_bytes = 0;
    m_slots = 0;
    m_clock.start();
}

void FileProgress::advance(qint64 length, int slotCount)
{
    m_bytes += length;
    m_slots = slotCount;
}

QString FileProgress::text() const
{
    const qint64 elapsedMs = std::max<qint64>(1, m_clock.elapsed());
    return QStringLiteral("%1: %2 %3 B, bloki: %4, %5 B/s")
        .arg(m_name, m_sending ? QStringLiteral("wysłano") : QStringLiteral("odebrano"))
        .arg(m_bytes)
        .arg(m_slots)
        .arg(m_bytes * 1000 / elapsedMs);
}

} // namespace norvane::cli
