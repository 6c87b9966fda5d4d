#pragma once

#include <cstddef>
#include <string>

namespace norvane::bench {

// A serial device opened raw, 8N1, no flow control, non-blocking: the bare
// line without any of the program's layers.
class RawLine {
public:
    RawLine() = default;
    ~RawLine();
    RawLine(const RawLine&) = delete;
    RawLine& operator=(const RawLine&) = delete;

    // False, with the reason in error, when the device cannot be opened.
    bool open(const std::string& path, std::string* error);

    // Waits up to timeoutMs for received bytes or a hang-up. Returns the
    // bytes read (possibly none); hungUp is set once the far end has gone.
    std::string receive(int timeoutMs, bool* hungUp);

    // Hands every byte to the system, waiting for room when it has none.
    bool sendAll(const char* data, std::size_t size);

private:
    int m_fd = -1;
};

} // namespace norvane::bench
