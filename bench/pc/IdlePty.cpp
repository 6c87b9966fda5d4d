/*
 * Opens a pseudo-terminal in raw mode and holds its master side until destruction, never reading
 * or writing it.
 */
#include "bench/pc/IdlePty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace norvane::bench {

IdlePty::IdlePty()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return;
    termios raw{};
    if (grantpt(master) != 0 || unlockpt(master) != 0 || tcgetattr(master, &raw) != 0) {
        ::close(master);
        return;
    }
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    m_slavePath = QString::fromLocal8Bit(ptsname(master));
    // Set last, so that isValid() stays false on every path that failed earlier.
    m_master = master;
}

IdlePty::~IdlePty()
{
    if (m_master >= 0)
        ::close(m_master);
}

} // namespace norvane::bench
