/*
 * Writes the message to stderr and flushes it before the trap, which ends the process at once.
 */
#include "Violation.h"

#include <cstdio>

namespace norvane::fuzz {

void violation(const std::string& what)
{
    std::fprintf(stderr, "\n==norvane-fuzz== VIOLATION: %s\n", what.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

} // namespace norvane::fuzz
