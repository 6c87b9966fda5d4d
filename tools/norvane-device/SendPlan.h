#pragma once

#include <QList>

#include <chrono>

namespace norvane::device {

// The pause between two pieces of a split message.
inline constexpr std::chrono::microseconds PiecePause{2000};

// One write of a message: its bytes [offset, offset + length), handed to the
// port no earlier than at after the message's first write.
struct PacedWrite {
    int offset = 0;
    int length = 0;
    std::chrono::nanoseconds at{0};

    bool operator==(const PacedWrite &other) const
    {
        return offset == other.offset && length == other.length && at == other.at;
    }
};

// How a message of size bytes goes out: in up to pieces pieces cut at safe
// boundaries (splitBoundaries), PiecePause apart. With a characterTime above
// zero every piece is further written byte by byte at that rate, except that
// bytes around a recognised count go out in one write, so that the PC never
// holds such a count while the message is still arriving.
QList<PacedWrite> planWrites(int size, const QList<int> &recognised, int pieces,
                             std::chrono::nanoseconds characterTime);

} // namespace norvane::device
