// Whether a standard stream is a terminal, on Windows.
#include "platform/Console.h"

#include <cstdio>

#include <io.h>

namespace norvane::cli {

bool errorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool inputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

} // namespace norvane::cli
