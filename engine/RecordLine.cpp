/*
 * Formats one message as a log line, adding the number bytes where the message has them.
 */
#include "engine/RecordLine.h"

namespace norvane {

std::string recordLine(const std::string& prefix, int recordNumber, const std::uint8_t* message,
                       std::size_t length)
{
    std::string line = prefix + std::to_string(recordNumber) + "> ";
    if (length >= RecordLineMinLength && message[3] == 0) {
        static const char digits[] = "0123456789ABCDEF";
        line += " PLU#";
        for (int i = 4; i <= 6; ++i) {
            // High nibble first: bytes 00 12 3A print as 00123A.
            line += digits[message[i] >> 4];
            line += digits[message[i] & 0x0F];
        }
    }
    return line;
}

} // namespace norvane
