#pragma once

#include <string>

namespace norvane::fuzz {

// Stops the run at a broken invariant, with a message that says which one;
// the trap makes libFuzzer keep the input as a crash.
[[noreturn]] void violation(const std::string& what);

} // namespace norvane::fuzz
