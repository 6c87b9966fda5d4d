#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace norvane {

class SerialLine;

// Why the port did not open, for a front end to word: the system's refusal
// as the port's diagnosis gives it (empty when the error came from elsewhere),
// and the error's own text.
struct PortOpenFailure {
    QString reason;
    QString message;
};

PortOpenFailure portOpenFailure(const std::exception& error);

// Opens the port; nothing when it opened.
std::optional<PortOpenFailure> openPort(SerialLine& port);

} // namespace norvane
