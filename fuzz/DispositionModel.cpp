/*
 * Computes, from session direction, state and held byte count, what the engine should do with
 * those bytes, and from that which wait for quiet should be armed. Each helper covers one state's
 * message sizes, and expectedDisposition picks the helper. Nothing here keeps state, so
 * EngineFuzzer.cpp can ask before a step as well as after it and compare the result with the
 * engine.
 */
#include "DispositionModel.h"

namespace norvane::fuzz {

namespace {

// State 0 of both directions: the wake-up block.
Disposition wakeUpBlock(int held, bool endsInCr)
{
    // A full count without the closing CR is not acted on at once, but only after the short wait.
    if (held == 512)
        return endsInCr ? Disposition::Act : Disposition::Settle;
    return held > 512 ? Disposition::Noise : Disposition::Stale;
}

// Read state 1 and write state 1: EOT or a file header.
Disposition endOrHeader(int held)
{
    if (held == 8)
        return Disposition::Act;
    // One byte may be a whole EOT or the start of an eight-byte header, so only quiet can tell.
    if (held == 1)
        return Disposition::Settle;
    return held > 8 ? Disposition::Noise : Disposition::Stale;
}

// Read state 2: a six-byte message or a frame.
Disposition sixBytesOrFrame(int held, int length)
{
    if (held == 6) {
        if (length == 6)
            return Disposition::Act;
        // Six bytes whose length field reads 7 to 512 may be an unfinished frame: 0x01 0x20
        // decodes to 120, so the long wait applies.
        return length >= 7 && length <= 512 ? Disposition::LongQuiet : Disposition::Settle;
    }
    if (held >= 7 && held == length)
        return Disposition::Act;
    if (held >= 3 && held <= 5 && held == length)
        return Disposition::Settle;
    // With 100 bytes held, a length of 50 is overrun and gives Noise, while 200 is still
    // unfinished and gives Stale.
    if (held > 2 && (length > 512 ? held > 6 : held > 6 && held > length))
        return Disposition::Noise;
    return Disposition::Stale;
}

// Write states 2 and 4: the answer byte that asks for a chunk.
Disposition answerByte(int held)
{
    if (held == 1)
        return Disposition::Act;
    return held > 1 ? Disposition::Noise : Disposition::Keep;
}

// Write state 3: the closing bytes, or the answer byte with the next header.
Disposition closingOrNextHeader(int held)
{
    if (held == 9)
        return Disposition::Act;
    if (held == 2)
        return Disposition::Settle;
    if (held > 9)
        return Disposition::Noise;
    return held == 1 ? Disposition::Keep : Disposition::Stale;
}

} // namespace

Disposition expectedDisposition(bool writeMode, int state, int held, int decodedLength, bool endsInCr)
{
    // Must come first: the helpers would class an empty buffer as Stale in most states and so
    // expect a wait.
    if (held == 0)
        return Disposition::Keep;
    if (state == 0)
        return wakeUpBlock(held, endsInCr);
    if (state == 1)
        return endOrHeader(held);
    if (!writeMode)
        return state == 2 ? sixBytesOrFrame(held, decodedLength) : Disposition::Keep;
    if (state == 2 || state == 4)
        return answerByte(held);
    return state == 3 ? closingOrNextHeader(held) : Disposition::Keep;
}

QuietWait expectedWait(Disposition disposition)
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

int frameLength(std::uint8_t hundreds, std::uint8_t tensUnits)
{
    // The first byte counts hundreds in plain binary, the second holds two decimal digits: 0x02
    // 0x56 gives 256. Nibbles above 9 are not rejected, so 0x01 0xFF gives 265.
    return hundreds * 100 + (tensUnits >> 4) * 10 + (tensUnits & 0x0F);
}

const char* dispositionName(Disposition disposition)
{
    switch (disposition) {
    case Disposition::Keep:
        return "keep";
    case Disposition::Act:
        return "act";
    case Disposition::Settle:
        return "settle";
    case Disposition::LongQuiet:
        return "long";
    case Disposition::Noise:
        return "noise";
    case Disposition::Stale:
        return "stale";
    }
    return "?";
}

const char* waitName(QuietWait wait)
{
    switch (wait) {
    case QuietWait::None:
        return "none";
    case QuietWait::Settle:
        return "settle";
    case QuietWait::Long:
        return "long";
    }
    return "?";
}

} // namespace norvane::fuzz
