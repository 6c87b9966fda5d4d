#pragma once

#include <QString>

#include <termios.h>

// A terminal device opened as a serial port program opens one: non-blocking,
// raw (no echo, no line editing). The settings it found are put back before
// it closes, as QSerialPort does.
class RawTerminal {
public:
    explicit RawTerminal(const QString &path);
    ~RawTerminal();
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    termios m_found{};
};
