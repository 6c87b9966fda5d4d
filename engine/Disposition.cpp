#include "engine/Disposition.h"

#include "engine/ControlBytes.h"

#include <algorithm>

namespace norvane {

namespace {

constexpr int WakeUp = static_cast<int>(WakeUpLength);
constexpr int Header = static_cast<int>(FileHeaderLength);
constexpr int SixBytes = static_cast<int>(SixByteMessageLength);
constexpr int Slot = static_cast<int>(SlotSize);

constexpr HeldBytes keep{Disposition::Keep, HeldMessage::None};
constexpr HeldBytes noise{Disposition::Noise, HeldMessage::None};
constexpr HeldBytes stale{Disposition::Stale, HeldMessage::None};

// State 0 of both directions: a block of 512 that does not end in CR may be a
// stray byte and 511 bytes of a block whose CR is still on its way.
HeldBytes wakeUpWait(int held, bool endsInCr)
{
    if (held == WakeUp)
        return {endsInCr ? Disposition::Act : Disposition::Settle, HeldMessage::WakeUpBlock};
    return held > WakeUp ? noise : stale;
}

// Read state 1 and write state 1: one byte (EOT) or a header of 8.
HeldBytes headerWait(int held)
{
    if (held == Header)
        return {Disposition::Act, HeldMessage::FileHeader};
    if (held == 1)
        return {Disposition::Settle, HeldMessage::SingleByte};
    return held > Header ? noise : stale;
}

// Read state 2: a six-byte message or a frame of the decoded length.
HeldBytes messageWait(int held, int decodedLength)
{
    if (held == SixBytes) {
        if (decodedLength == SixBytes)
            return {Disposition::Act, HeldMessage::SixByteMessage};
        // Six bytes whose length field promises a frame are its head far more
        // often than a whole message: a pause after them must not end the file.
        if (decodedLength > SixBytes && decodedLength <= Slot)
            return {Disposition::LongQuiet, HeldMessage::SixByteMessage};
        return {Disposition::Settle, HeldMessage::SixByteMessage};
    }
    if (held > 2 && held == decodedLength)
        return {held > SixBytes ? Disposition::Act : Disposition::Settle, HeldMessage::Frame};
    // A frame longer than a slot is refused once whole; until then only a
    // six-byte message could still match.
    const int longest = decodedLength > Slot ? SixBytes : std::max(SixBytes, decodedLength);
    if (held > 2 && held > longest)
        return noise;
    return stale;
}

// Write states 2 and 4: one answer byte.
HeldBytes answerWait(int held)
{
    if (held == 1)
        return {Disposition::Act, HeldMessage::Answer};
    return held > 1 ? noise : keep;
}

// Write state 3: the closing two bytes, or the answer byte and a header. The
// answer byte alone waits as long as the device takes to find its next file.
HeldBytes afterLastChunkWait(int held)
{
    if (held == Header + 1)
        return {Disposition::Act, HeldMessage::AnswerAndHeader};
    if (held == 2)
        return {Disposition::Settle, HeldMessage::ClosingBytes};
    if (held > Header + 1)
        return noise;
    return held == 1 ? keep : stale;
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

HeldBytes matchHeld(ReadState state, int held, int decodedLength, bool endsInCr)
{
    if (held == 0)
        return keep;
    switch (state) {
    case ReadState::AwaitingWakeUp:
        return wakeUpWait(held, endsInCr);
    case ReadState::AwaitingHeader:
        return headerWait(held);
    case ReadState::ReceivingFile:
        return messageWait(held, decodedLength);
    }
    return keep;
}

HeldBytes matchHeld(WriteState state, int held, bool endsInCr)
{
    if (held == 0)
        return keep;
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
    return keep;
}

Disposition dispositionOf(ReadState state, int held, int decodedLength, bool endsInCr)
{
    return matchHeld(state, held, decodedLength, endsInCr).disposition;
}

Disposition dispositionOf(WriteState state, int held, bool endsInCr)
{
    return matchHeld(state, held, endsInCr).disposition;
}

} // namespace norvane
