#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace norvane::history {

// A generation, the manifest or a lock that cannot be made, read or changed,
// and any call of the history's file system that fails; text() is the line
// the status log and the command line show.
class HistoryError : public std::runtime_error {
public:
    enum class Kind {
        Failure,  // the folder, .norvane or a file in it cannot be used
        NotFound, // no such generation, or names it does not hold
        Damaged,  // a generation whose files do not match its SHA256SUMS
    };

    explicit HistoryError(const QString& text, Kind kind = Kind::Failure, QStringList names = {})
        : std::runtime_error(text.toStdString())
        , m_text(text)
        , m_kind(kind)
        , m_names(std::move(names))
    {
    }
    const QString& text() const { return m_text; }
    Kind kind() const { return m_kind; }
    // The files the error is about: those not found, or those damaged.
    const QStringList& names() const { return m_names; }

private:
    QString m_text;
    Kind m_kind;
    QStringList m_names;
};

} // namespace norvane::history
