#pragma once

#include "engine/SessionState.h"

namespace norvane {

// What the engine does with the bytes held after an input (docs/protocol.md §9).
enum class Disposition {
    Keep,      // wait for more bytes, however long they take
    Act,       // a whole message: act on it at once
    Settle,    // act on it as this count once the line has stayed quiet for the settle time
    LongQuiet, // the same after the long quiet: most likely the head of a longer message
    Noise,     // no message of this state can still match: drop once quiet for the settle time
    Stale,     // part of a message whose rest has not come: drop after the long quiet
};

// The two waits for quiet on the line that a disposition asks for.
enum class QuietWait { None, Settle, Long };
QuietWait quietWaitOf(Disposition disposition);

// The accumulation's disposition in a session state. held is the count of
// bytes held, decodedLength the frame length read from its bytes 1 and 2
// (looked at only when more than 2 are held) and endsInCr whether byte 511
// is CR (looked at only when exactly 512 are held).
Disposition dispositionOf(ReadState state, int held, int decodedLength, bool endsInCr);
Disposition dispositionOf(WriteState state, int held, bool endsInCr);

} // namespace norvane
