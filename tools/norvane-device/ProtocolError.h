#pragma once

#include <QString>

#include <stdexcept>

namespace norvane::device {

// The exchange with the PC cannot go on: no answer in time, an answer the
// protocol does not allow there, or the line lost.
class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

} // namespace norvane::device
