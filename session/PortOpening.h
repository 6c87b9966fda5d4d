#pragma once

#include "serial/PortDiagnosis.h"

#include <QString>

#include <exception>
#include <optional>

namespace norvane {

class SerialLine;

// Why the port did not open, for a front end to word: the system's refusal
// as the port's diagnosis gives it (empty when the error came from elsewhere),
// its kind, and the error's own text.
struct PortOpenFailure {
    QString reason;
    PortProblem problem = PortProblem::None;
    QString message;
};

PortOpenFailure portOpenFailure(const std::exception& error);

// The text of the box at a session's start for portName ("COM1"): the kind
// of failure first, then the cause on a line of its own.
QString portOpenErrorText(const QString& portName, const PortOpenFailure& failure);

// Opens the port; nothing when it opened.
std::optional<PortOpenFailure> openPort(SerialLine& port);

} // namespace norvane
