// Whether a standard stream is a terminal, on POSIX.
#include "platform/Console.h"

#include <unistd.h>

namespace norvane::cli {

bool errorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}

bool inputIsTerminal()
{
    return ::isatty(STDIN_FILENO) != 0;
}

} // namespace norvane::cli
