#pragma once

#include "engine/Disposition.h"

#include <cstdint>

namespace norvane::fuzz {

// The fuzzer's own reading of the table of what a held count asks for, state
// by state, written from the protocol's description rather than taken from
// the engine, so that the engine's classification is checked and not merely
// repeated. decodedLength is read from bytes 1 and 2 (looked at only when
// more than 2 are held), endsInCr is whether byte 511 is CR (looked at only
// when 512 are held).
Disposition expectedDisposition(bool writeMode, int state, int held, int decodedLength, bool endsInCr);

// The wait for quiet that a count of that disposition keeps armed.
QuietWait expectedWait(Disposition disposition);

// The frame length of a length field, by the protocol's rule.
int frameLength(std::uint8_t hundreds, std::uint8_t tensUnits);

const char* dispositionName(Disposition disposition);
const char* waitName(QuietWait wait);

} // namespace norvane::fuzz
