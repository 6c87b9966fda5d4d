/*
 * Computes order statistics on demand from the collected samples, returning zero when there are
 * none.
 */
#include "tools/norvane-device/TurnaroundStats.h"

#include <algorithm>
#include <cmath>

namespace norvane::device {

// Sorts a copy, so the samples stay in the order they were added and the const callers can use it.
QList<TurnaroundStats::Duration> TurnaroundStats::sorted() const
{
    QList<Duration> values = m_samples;
    std::sort(values.begin(), values.end());
    return values;
}

TurnaroundStats::Duration TurnaroundStats::minimum() const
{
    return m_samples.isEmpty() ? Duration{0} : *std::min_element(m_samples.begin(), m_samples.end());
}

TurnaroundStats::Duration TurnaroundStats::maximum() const
{
    return m_samples.isEmpty() ? Duration{0} : *std::max_element(m_samples.begin(), m_samples.end());
}

TurnaroundStats::Duration TurnaroundStats::median() const
{
    if (m_samples.isEmpty())
        return Duration{0};
    const QList<Duration> values = sorted();
    const qsizetype middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    // Integer division drops a fraction of a nanosecond: 3 and 6 ns give 4 ns.
    return (values[middle - 1] + values[middle]) / 2;
}

TurnaroundStats::Duration TurnaroundStats::percentile99() const
{
    if (m_samples.isEmpty())
        return Duration{0};
    const QList<Duration> values = sorted();
    // The rank counts from 1, hence the - 1 below: 150 samples give 148.5, rounded up to 149,
    // which is index 148.
    const auto rank = qsizetype(std::ceil(0.99 * double(values.size())));
    return values[std::max<qsizetype>(rank, 1) - 1];
}

} // namespace norvane::device
