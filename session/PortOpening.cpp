/*
 * Turns the exceptions of opening a port into a value, so callers test a result instead of
 * catching.
 */
#include "session/PortOpening.h"

#include "serial/SerialLine.h"
#include "serial/SerialLineError.h"

namespace norvane {

PortOpenFailure portOpenFailure(const std::exception& error)
{
    PortOpenFailure failure;
    // The pointer cast gives null for other exception types, which leaves the reason empty.
    if (const auto* portError = dynamic_cast<const SerialLineError*>(&error))
        failure.reason = portError->diagnosis().reason;
    failure.message = QString::fromUtf8(error.what());
    return failure;
}

std::optional<PortOpenFailure> openPort(SerialLine& port)
{
    try {
        port.open();
        return std::nullopt;
    } catch (const std::exception& error) {
        return portOpenFailure(error);
    }
}

} // namespace norvane
