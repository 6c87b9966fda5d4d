/*
 * Works out offsets and send times only, without touching a port: the outer loop walks the piece
 * ends and the inner one cuts each piece into writes.
 */
#include "tools/norvane-device/SendPlan.h"

#include "tools/norvane-device/SafeSplit.h"

namespace norvane::device {

QList<PacedWrite> planWrites(int size, const QList<int> &recognised, int pieces,
                             std::chrono::nanoseconds characterTime)
{
    QList<int> pieceEnds = splitBoundaries(size, recognised, pieces);
    pieceEnds.append(size);

    QList<PacedWrite> writes;
    int start = 0;
    std::chrono::nanoseconds pauses{0};
    for (int pieceEnd : pieceEnds) {
        int writeStart = start;
        for (int count = start + 1; count <= pieceEnd; ++count) {
            // With no split, size 5, recognised count 3 and 1 ms per character, the writes cover
            // bytes 0, 1, 2-3 and 4, due at 0, 1, 2 and 4 ms.
            const bool cutHere = count == pieceEnd
                || (characterTime.count() > 0 && !recognised.contains(count));
            if (!cutHere)
                continue;
            writes.append(PacedWrite{writeStart, count - writeStart, characterTime * writeStart + pauses});
            writeStart = count;
        }
        start = pieceEnd;
        pauses += PiecePause;
    }
    return writes;
}

} // namespace norvane::device
