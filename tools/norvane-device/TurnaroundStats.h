#pragma once

#include <QList>

#include <chrono>

namespace norvane::device {

// Turnaround times of the PC, from the last byte of a device message to the
// first byte of its answer.
class TurnaroundStats {
public:
    using Duration = std::chrono::nanoseconds;

    void add(Duration turnaround) { m_samples.append(turnaround); }
    int count() const { return int(m_samples.size()); }

    // All zero when nothing was measured. The median of an even count is the
    // mean of the two middle values; the 99th percentile is by nearest rank.
    Duration minimum() const;
    Duration median() const;
    Duration percentile99() const;
    Duration maximum() const;

private:
    QList<Duration> sorted() const;

    QList<Duration> m_samples;
};

} // namespace norvane::device
