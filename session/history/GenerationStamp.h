#pragma once

#include <QDateTime>
#include <QString>

namespace norvane::history {

// A generation's folder name: the start of its session in UTC to the second,
// "20261225T162900Z", then "-2", "-3" ... for more in the same second.
class GenerationStamp {
public:
    GenerationStamp() = default;
    GenerationStamp(const QDateTime& start, int number);
    // A null stamp for a name that is not one.
    static GenerationStamp fromName(const QString& name);

    bool isNull() const { return !m_start.isValid(); }
    QString name() const;
    QDateTime start() const { return m_start; }
    int number() const { return m_number; }
    GenerationStamp next() const { return GenerationStamp(m_start, m_number + 1); }

    // In order of time, and the numbers of one second in their order.
    bool operator<(const GenerationStamp& other) const;

private:
    QDateTime m_start;
    int m_number = 1;
};

} // namespace norvane::history
