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
    return held > WakeUp ? Disposition::Noise : Disposition::Stale;
}

// Read state 1 and write state 1: one byte (EOT) or a header of 8.
Disposition headerWait(int held)
{
    if (held == Header)
        return Disposition::Act;
    if (held == 1)
        return Disposition::Settle;
    return held > Header ? Disposition::Noise : Disposition::Stale;
}

// Read state 2: a six-byte message or a frame of the decoded length.
Disposition messageWait(int held, int decodedLength)
{
    if (held == SixBytes) {
        if (decodedLength == SixBytes)
            return Disposition::Act;
        // Six bytes whose length field promises a frame are its head far more
        // often than a whole message: a pause after them must not end the file.
        if (decodedLength > SixBytes && decodedLength <= Slot)
            return Disposition::LongQuiet;
        return Disposition::Settle;
    }
    if (held > 2 && held == decodedLength)
        return held > SixBytes ? Disposition::Act : Disposition::Settle;
    // A frame longer than a slot is refused once whole; until then only a
    // six-byte message could still match.
    const int longest = decodedLength > Slot ? SixBytes : std::max(SixBytes, decodedLength);
    if (held > 2 && held > longest)
        return Disposition::Noise;
    return Disposition::Stale;
}

// Write states 2 and 4: one answer byte.
Disposition answerWait(int held)
{
    if (held == 1)
        return Disposition::Act;
    return held > 1 ? Disposition::Noise : Disposition::Keep;
}

// Write state 3: the closing two bytes, or the answer byte and a header. The
// answer byte alone waits as long as the device takes to find its next file.
Disposition afterLastChunkWait(int held)
{
    if (held == Header + 1)
        return Disposition::Act;
    if (held == 2)
        return Disposition::Settle;
    if (held > Header + 1)
        return Disposition::Noise;
    return held == 1 ? Disposition::Keep : Disposition::Stale;
}

} // namespace

QuietWait quietWaitOf(Disposition disposition)
{
    switch (disposition) {
    case Disposition::Settle:
    case Disposition::Noise:
        return QuietWait::Settle;
    case Disposition::LongQuiet:
    case Disposition::Stale:
        return QuietWait::Long;
    case Disposition::Keep:
    case Disposition::Act:
        break;
    }
    return QuietWait::None;
}

Disposition dispositionOf(ReadState state, int held, int decodedLength, bool endsInCr)
{
    if (held == 0)
        return Disposition::Keep;
    switch (state) {
    case ReadState::AwaitingWakeUp:
        return wakeUpWait(held, endsInCr);
    case ReadState::AwaitingHeader:
        return headerWait(held);
    case ReadState::ReceivingFile:
        return messageWait(held, decodedLength);
    }
    return Disposition::Keep;
}

Disposition dispositionOf(WriteState state, int held, bool endsInCr)
{
    if (held == 0)
        return Disposition::Keep;
    switch (state) {
    case WriteState::AwaitingWakeUp:
        return wakeUpWait(held, endsInCr);
    case WriteState::AwaitingHeader:
        return headerWait(held);
    case WriteState::SendingFile:
    case WriteState::SendingNextFile:
        return answerWait(held);
    case WriteState::LastChunkSent:
        return afterLastChunkWait(held);
    }
    return Disposition::Keep;
}

} // namespace norvane
