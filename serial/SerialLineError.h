#pragma once

#include "serial/PortDiagnosis.h"

#include <stdexcept>
#include <string>

namespace norvane {

// Failure of one of the serial line's own checks. A failed open() also
// carries why the device could not be opened.
class SerialLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    SerialLineError(const std::string& message, PortDiagnosis diagnosis)
        : std::runtime_error(message)
        , m_diagnosis(std::move(diagnosis))
    {
    }

    // Empty, with no reason, for every failure but that of open().
    const PortDiagnosis& diagnosis() const { return m_diagnosis; }

private:
    PortDiagnosis m_diagnosis;
};

inline constexpr char PortIsOpenText[] = "Can't perform this operation while port is open";
inline constexpr char OutputBufferFullText[] = "Output buffer is full. Please check comm status.";

} // namespace norvane
