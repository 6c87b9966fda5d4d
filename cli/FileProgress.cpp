/*
 * Counts the bytes and slots of the file being moved and turns them into one progress line,
 * begin() clearing what the previous file left.
 */
#include "cli/FileProgress.h"

namespace norvane::cli {

void FileProgress::begin(const QString& name, bool sending)
{
    m_active = true;
    m_sending = sending;
    m_name = name;
    m_bytes = 0;
    m_slots = 0;
    m_clock.invalidate();
    m_lastMessageMs = 0;
}

void FileProgress::advance(qint64 length, int slotCount)
{
    if (!m_clock.isValid())
        m_clock.start();
    else
        m_lastMessageMs = m_clock.elapsed();
    m_bytes += length;
    m_slots = slotCount;
}

QString FileProgress::text() const
{
    QString line = QStringLiteral("%1: %2 %3 B, bloki: %4")
                       .arg(m_name, m_sending ? QStringLiteral("wysłano na linię") : QStringLiteral("odebrano z linii"))
                       .arg(m_bytes)
                       .arg(m_slots);
    // The threshold also keeps the division from a zero time; 13824 B in 7353 ms give 13824000 /
    // 7353 = 1880 B/s.
    if (m_lastMessageMs >= RateShownFromMs)
        line += QStringLiteral(", %1 B/s").arg(m_bytes * 1000 / m_lastMessageMs);
    return line;
}

} // namespace norvane::cli
