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

// The message the bytes held make in a session state, once acted on.
enum class HeldMessage {
    None,            // none: wait, or drop them as noise or stale
    WakeUpBlock,     // 512 bytes in state 0; ending in CR they begin the session
    SingleByte,      // one byte in state 1: EOT ends the session, any other is dropped
    FileHeader,      // 8 bytes in state 1
    SixByteMessage,  // read state 2: the six-byte end of a file
    Frame,           // read state 2: as many bytes as their length field reads
    Answer,          // write states 2 and 4: the device asks for the next chunk
    ClosingBytes,    // write state 3: the two bytes that end the session
    AnswerAndHeader, // write state 3: the answer byte and the next file's header
};

// What the engine does with the bytes held, and the message they make.
struct HeldBytes {
    Disposition disposition;
    HeldMessage message;
};

// The accumulation's disposition in a session state. held is the count of
// bytes held, decodedLength the frame length read from its bytes 1 and 2
// (looked at only when more than 2 are held) and endsInCr whether byte 511
// is CR (looked at only when exactly 512 are held).
HeldBytes matchHeld(ReadState state, int held, int decodedLength, bool endsInCr);
HeldBytes matchHeld(WriteState state, int held, bool endsInCr);
Disposition dispositionOf(ReadState state, int held, int decodedLength, bool endsInCr);
Disposition dispositionOf(WriteState state, int held, bool endsInCr);

} // namespace norvane
