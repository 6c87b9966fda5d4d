/*
 * Switches a terminal to raw mode for the object's lifetime; a path that is no terminal fails at
 * tcgetattr() and is closed again, leaving nothing to restore.
 */
#include "RawTerminal.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

RawTerminal::RawTerminal(const QString &path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    termios raw{};
    if (::tcgetattr(m_fd, &m_found) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    raw = m_found;
    cfmakeraw(&raw);
    ::tcsetattr(m_fd, TCSANOW, &raw);
}

RawTerminal::~RawTerminal()
{
    if (m_fd < 0)
        return;
    ::tcsetattr(m_fd, TCSANOW, &m_found);
    ::close(m_fd);
}
