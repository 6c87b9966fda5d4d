#include "engine/Disposition.h"

#include "engine/ControlBytes.h"

#include <algorithm>

namespace norvane {

namespace {

constexpr int WakeUp = static_cast<int>(WakeUpLength);
constexpr int Header = static_cast<int>(FileHeaderLength);
constexpr int SixBytes = static_cast<int>(SixByteMessageLength);
constexpr int Slot = static_cast<int>(SlotSize);

// State 0 of both directions: a block of 512 that does not end in CR may be a
// stray byte and 511 bytes of a block whose CR is still on its way.
Disposition wakeUpWait(int held, bool endsInCr)
{
    if (held == WakeUp)
        return endsInCr ? Disposition::Act : Disposition::Settle;
    return held > WakeUp ? Disposition::Noise : Disposition::Keep;
}

// Read state 1 and write state 1: one byte (EOT) or a header of 8.
Disposition headerWait(int held)
{
    if (held == Header)
        return Disposition::Act;
    if (held == 1)
        return Disposition::Settle;
    return held > Header ? Disposition::Noise : Disposition::Keep;
}

// Read state 2: a six-byte message or a frame of the decoded length.
Disposition messageWait(int held, int decodedLength)
{
    if (held <= 2)
        return Disposition::Keep;
    if (held == SixBytes)
        return decodedLength == SixBytes ? Disposition::Act : Disposition::Settle;
    if (held == decodedLength)
        return held > SixBytes ? Disposition::Act : Disposition::Settle;
    // A frame longer than a slot is refused once whole; until then only a
    // six-byte message could still match.
    const int longest = decodedLength > Slot ? SixBytes : std::max(SixBytes, decodedLength);
    return held > longest ? Disposition::Noise : Disposition::Keep;
}

// Write states 2 and 4: one answer byte.
Disposition answerWait(int held)
{
    if (held == 1)
        return Disposition::Act;
    return held > 1 ? Disposition::Noise : Disposition::Keep;
}

// Write state 3: the closing two bytes, or the answer byte and a header.
Disposition afterLastChunkWait(int held)
{
    if (held == Header + 1)
        return Disposition::Act;
    if (held == 2)
        return Disposition::Settle;
    return held > Header + 1 ? Disposition::Noise : Disposition::Keep;
}

} // namespace

Disposition dispositionOf(bool writeMode, int state, int held, int decodedLength, bool endsInCr)
{
    if (held == 0)
        return Disposition::Keep;
    switch (state) {
    case 0:
        return wakeUpWait(held, endsInCr);
    case 1:
        return headerWait(held);
    case 2:
        return writeMode ? answerWait(held) : messageWait(held, decodedLength);
    case 3:
        return writeMode ? afterLastChunkWait(held) : Disposition::Keep;
    case 4:
        return writeMode ? answerWait(held) : Disposition::Keep;
    default:
        return Disposition::Keep;
    }
}

} // namespace norvane
