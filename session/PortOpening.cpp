#include "session/PortOpening.h"

#include "serial/SerialLine.h"
#include "serial/SerialLineError.h"

namespace norvane {

PortOpenFailure portOpenFailure(const std::exception& error)
{
    PortOpenFailure failure;
    if (const auto* portError = dynamic_cast<const SerialLineError*>(&error)) {
        failure.reason = portError->diagnosis().reason;
        failure.problem = portError->diagnosis().problem;
    }
    failure.message = QString::fromUtf8(error.what());
    return failure;
}

QString portOpenErrorText(const QString& portName, const PortOpenFailure& failure)
{
    const QString kind = failure.problem == PortProblem::InUse
                             ? QStringLiteral("Port szeregowy został już otwarty\nprzez inną aplikację.")
                             : QStringLiteral("Nie można otworzyć portu szeregowego %1.").arg(portName);
    return failure.reason.isEmpty() ? kind : kind + QLatin1Char('\n') + failure.reason;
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
