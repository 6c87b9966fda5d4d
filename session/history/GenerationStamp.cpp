/*
 * Turns a session's start time and a running number into a folder name and back, so that
 * generations can be found and ordered by name alone.
 */
#include "session/history/GenerationStamp.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace norvane::history {

namespace {

const QString kFormat = QStringLiteral("yyyyMMdd'T'HHmmss'Z'");

} // namespace

GenerationStamp::GenerationStamp(const QDateTime& start, int number)
    : m_start(start.toUTC())
    , m_number(number)
{
    const QTime time = m_start.time();
    // Drops the milliseconds, which the name cannot hold; otherwise a stamp read back from its
    // name would differ from the one that made it.
    m_start.setTime(QTime(time.hour(), time.minute(), time.second()));
}

GenerationStamp GenerationStamp::fromName(const QString& name)
{
    // The first generation of a second has no number, so "-1" and "-02" are refused; 2 to 999999
    // are accepted.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}T\\d{6}Z)(?:-([2-9]|[1-9]\\d{1,5}))?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {};
    QDateTime start = QDateTime::fromString(match.captured(1), kFormat);
    if (!start.isValid())
        return {};
    start.setTimeZone(QTimeZone::utc());
    return GenerationStamp(start, match.captured(2).isEmpty() ? 1 : match.captured(2).toInt());
}

QString GenerationStamp::name() const
{
    const QString base = m_start.toString(kFormat);
    return m_number == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(m_number);
}

bool GenerationStamp::operator<(const GenerationStamp& other) const
{
    if (m_start != other.m_start)
        return m_start < other.m_start;
    return m_number < other.m_number;
}

} // namespace norvane::history
