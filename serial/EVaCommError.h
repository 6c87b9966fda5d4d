#pragma once

#include <stdexcept>

namespace norvane {

// Failure of one of the serial binding's own checks.
class EVaCommError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr char PortIsOpenText[] = "Can't perform this operation while port is open";
inline constexpr char OutputBufferFullText[] = "Output buffer is full. Please check comm status.";

} // namespace norvane
