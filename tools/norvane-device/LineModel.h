#pragma once

#include "tools/norvane-device/LineFormat.h"

#include <QList>

#include <chrono>
#include <random>

namespace norvane::device {

// The largest piece a USB serial adapter hands over: one 64-byte packet
// less its two status bytes.
inline constexpr int UsbPacketPayload = 62;
// The deepest trigger level of a UART's receive FIFO.
inline constexpr int UartFifoDepth = 14;
// Quiet character times after which a UART hands over bytes below its level.
inline constexpr int UartCharacterTimeout = 4;
inline constexpr int AnyCutLargest = 64;
inline constexpr int AnyCutSmall = 8;
// No real line pauses inside a message for longer than an adapter's latency
// period or a full FIFO takes: AnyCut's pieces take no longer than the larger
// of these to come in.
inline constexpr std::chrono::milliseconds AnyCutLongestPause{16};

// How the line hands a device message over to the PC's port.
enum class LineKind {
    Whole,  // the whole message in one write at once, not paced
    Usb,    // a USB serial adapter: what came in one latency period, at most one packet
    Uart,   // a UART's receive FIFO: 1 to 14 bytes at a time
    AnyCut, // pieces of any size from 1 to 64 (fewer on slow lines), cut anywhere
    Pauses, // pieces cut anywhere, handed over a pause drawn from a range apart
};

// The pauses of a Pauses line, from low to high, in milliseconds or in
// character times of the line.
struct PauseRange {
    int low = 0;
    int high = 0;
    bool characterTimes = false;

    bool operator==(const PauseRange &other) const
    {
        return low == other.low && high == other.high && characterTimes == other.characterTimes;
    }
};

struct LineModelOptions {
    LineKind kind = LineKind::Whole;
    std::chrono::milliseconds latency{16}; // Usb: the adapter's latency period
    quint32 seed = 1;                      // Uart, AnyCut and Pauses: the cuts
    PauseRange pauses;                     // Pauses
    // After this byte (from 1) of every longer message the line carries
    // nothing for pauseAfter; 0 never.
    int pauseAfterByte = 0;
    std::chrono::milliseconds pauseAfter{0};
};

// One hand-over: the message's bytes [offset, offset + length), given to the
// PC's port at `at` after the message's first byte began on the line.
struct LinePiece {
    int offset = 0;
    int length = 0;
    std::chrono::nanoseconds at{0};

    bool operator==(const LinePiece &other) const
    {
        return offset == other.offset && length == other.length && at == other.at;
    }
};

struct LinePlan {
    QList<LinePiece> pieces;
    // When the message's last byte has come in over the line (0 for Whole
    // without a pause).
    std::chrono::nanoseconds lastByte{0};
    // How long the line carried nothing between the message's first and last
    // byte: its pauses.
    std::chrono::nanoseconds pauses{0};

    // How long after its last byte the line handed the message's end over.
    std::chrono::nanoseconds handOverDelay() const
    {
        return pieces.isEmpty() ? std::chrono::nanoseconds{0} : pieces.last().at - lastByte;
    }
};

// Turns messages into timed pieces as a line of the chosen kind delivers
// them. Every kind but Whole paces the bytes at the line's character time:
// byte i of a message has come in (i + 1) character times after the message
// began, so a message of n bytes takes n character times. The pieces:
// - Usb: the adapter's latency period starts when the first byte of a piece
//   comes in; the piece is handed over when its 62nd byte has come in (a
//   full USB packet) or when the period runs out, whichever is first, so a
//   message's last piece comes up to one latency period after its last byte.
// - Uart: each piece draws a trigger level from 1 to 14 and is handed over
//   when the FIFO reaches it, the moment its last byte has come in; when the
//   message ends below the level, the rest is handed over after four quiet
//   character times (the FIFO's character time-out).
// - AnyCut: sizes from 1 to 64, half of them from 1 to 8, so that the counts
//   the PC acts on early in a message (1, 2, 6) come up often; each piece is
//   handed over the moment its last byte has come in. A piece is never longer
//   than the line carries in the larger of 16 ms and 14 character times, the
//   longest pause a real line leaves inside a message.
// - Pauses: the first piece is handed over the moment its last byte has come
//   in; each further piece a pause drawn from the range (the shortest pause
//   and whole microseconds above it) after the piece before, the moment its last byte has come
//   in. A piece holds 1 to as many bytes as the line carries in its pause
//   (at least 1), so the PC sees nothing for exactly the pause drawn, and
//   its bytes come in at the character time at the end of the pause.
// A pause after byte k (pauseAfterByte) cuts a message longer than k bytes in
// two, each cut as a message of its own: the line carries nothing for the
// pause after byte k has come in (Whole: after the first k bytes were
// written), then the rest follows.
// The sizes drawn for Uart, AnyCut and Pauses follow the seed over all
// messages cut.
class LineModel {
public:
    LineModel(LineModelOptions options, LineFormat line);

    LineKind kind() const { return m_options.kind; }
    std::chrono::nanoseconds characterTime() const { return m_characterTime; }

    // The plan for the next message of size bytes (size above 0).
    LinePlan cut(int size);

private:
    int pick(int low, int high);
    LinePlan piecesOf(int size);
    LinePlan usbPieces(int size) const;
    LinePlan uartPieces(int size);
    LinePlan anyCutPieces(int size);
    LinePlan pausePieces(int size);

    LineModelOptions m_options;
    std::chrono::nanoseconds m_characterTime;
    std::chrono::nanoseconds m_shortestPause{0};
    std::chrono::microseconds m_pauseSpan{0}; // from the shortest pause to the longest

    std::mt19937 m_rng;
};

} // namespace norvane::device
