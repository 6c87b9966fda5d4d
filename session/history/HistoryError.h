#pragma once

#include <QString>

#include <stdexcept>

namespace norvane::history {

// A generation, the manifest or a lock that cannot be made, read or changed;
// text() is the line the status log and the command line show.
class HistoryError : public std::runtime_error {
public:
    explicit HistoryError(const QString& text)
        : std::runtime_error(text.toStdString())
        , m_text(text)
    {
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace norvane::history
