#pragma once

#include <QByteArray>
#include <QList>

namespace norvane::device {

// What the PC is waiting for when a device message goes out. The PC acts on
// a message as soon as the count of bytes it holds matches one it expects, so
// each wait has counts that must never be left standing between two pieces.
enum class PcWait {
    ReadWakeUp,        // read session, state 0: 512
    ReadHeader,        // read session, state 1: 1 (EOT or dropped) and 8
    ReadMessage,       // read session, state 2: 6, and the decoded length once 3 are held
    ReadEnd,           // read session, state 1: the closing EOT
    WriteWakeUp,       // write session, state 0: 512
    WriteHeader,       // write session, state 1: 1 (EOT or dropped) and 8
    WriteChunkRequest, // write session, states 2 and 4: 1
    WriteAfterLastChunk, // write session, state 3: 2 (the end) and 9
};

// The counts from 1 to the message's size at which the PC would act on the
// bytes it holds while waiting in this state.
QList<int> recognisedCounts(PcWait wait, const QByteArray &message);

// Where to cut a message of size bytes into at most pieces pieces: ascending
// counts, each strictly between 0 and size and none of them recognised.
// The cuts sit as near to an even split as the recognised counts allow; a
// message may end up in fewer pieces (a single byte is never cut).
QList<int> splitBoundaries(int size, const QList<int> &recognised, int pieces);

} // namespace norvane::device
