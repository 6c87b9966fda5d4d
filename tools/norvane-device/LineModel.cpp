/*
 * Computes when each part of a message reaches the PC, without sending or waiting itself. A
 * message is split at the configured pause if it is long enough, each part goes to the cutter for
 * the line kind, and the parts are joined on one time scale. The cutters walk an offset from 0 to
 * the size, so pieces follow each other without gaps. The drawing cutters share one random
 * generator, so a plan also depends on the messages cut before it.
 */
#include "tools/norvane-device/LineModel.h"

#include <algorithm>

namespace norvane::device {

LineModel::LineModel(LineModelOptions options, LineFormat line)
    : m_options(options), m_characterTime(line.characterTime()), m_rng(options.seed)
{
    const PauseRange &range = m_options.pauses;
    const std::chrono::nanoseconds unit =
        range.characterTimes ? m_characterTime : std::chrono::nanoseconds(std::chrono::milliseconds(1));
    m_shortestPause = unit * range.low;
    // Whole microseconds, because pick() draws integers. The cast drops the fraction, so no drawn
    // pause exceeds the high end: at 19200 baud and 11 bits, 2 to 5 character times give a span of
    // 1718 us.
    m_pauseSpan = std::chrono::duration_cast<std::chrono::microseconds>(unit * (range.high - range.low));
}

LinePlan LineModel::cut(int size)
{
    const int head = m_options.pauseAfterByte;
    if (head == 0 || size <= head)
        return piecesOf(size);
    LinePlan plan = piecesOf(head);
    const LinePlan rest = piecesOf(size - head);
    // The rest's times count from its own start; this shifts them behind the head's last byte and
    // the pause.
    const std::chrono::nanoseconds restStart = plan.lastByte + m_options.pauseAfter;
    for (LinePiece piece : rest.pieces) {
        piece.offset += head;
        // A USB adapter may still hold the head's last piece when the rest begins.
        piece.at = std::max(restStart + piece.at, plan.pieces.last().at);
        plan.pieces.append(piece);
    }
    plan.lastByte = restStart + rest.lastByte;
    plan.pauses += m_options.pauseAfter + rest.pauses;
    return plan;
}

LinePlan LineModel::piecesOf(int size)
{
    switch (m_options.kind) {
    case LineKind::Usb:
        return usbPieces(size);
    case LineKind::Uart:
        return uartPieces(size);
    case LineKind::AnyCut:
        return anyCutPieces(size);
    case LineKind::Pauses:
        return pausePieces(size);
    case LineKind::Whole:
        break;
    }
    return LinePlan{{LinePiece{0, size, std::chrono::nanoseconds{0}}}, std::chrono::nanoseconds{0}, {}};
}

int LineModel::pick(int low, int high)
{
    // Not a standard distribution: their results differ between libraries,
    // and the same seed must give the same cuts everywhere.
    return low + int(m_rng() % quint32(high - low + 1));
}

LinePlan LineModel::usbPieces(int size) const
{
    const std::chrono::nanoseconds c = m_characterTime;
    LinePlan plan{{}, c * size, {}};
    for (int offset = 0; offset < size;) {
        const std::chrono::nanoseconds periodEnd = c * (offset + 1) + m_options.latency;
        // Byte i has come in at c * (i + 1); those in by the period's end go.
        const int inPeriod = int(periodEnd / c) - offset;
        // At 19200 baud, 11 bits and 16 ms latency the first period ends at 16.57 ms and holds 28
        // bytes. With a latency of 0 it still holds one, so the loop moves on.
        const int length = std::min({inPeriod, UsbPacketPayload, size - offset});
        const bool packetFull = length == UsbPacketPayload;
        plan.pieces.append(LinePiece{offset, length, packetFull ? c * (offset + length) : periodEnd});
        offset += length;
    }
    return plan;
}

LinePlan LineModel::uartPieces(int size)
{
    const std::chrono::nanoseconds c = m_characterTime;
    LinePlan plan{{}, c * size, {}};
    for (int offset = 0; offset < size;) {
        const int trigger = pick(1, UartFifoDepth);
        if (size - offset >= trigger) {
            plan.pieces.append(LinePiece{offset, trigger, c * (offset + trigger)});
            offset += trigger;
        } else {
            // Counted from the message's end, not from the piece: 10 bytes with a trigger of 12
            // are handed over at 14 character times.
            plan.pieces.append(LinePiece{offset, size - offset, c * (size + UartCharacterTimeout)});
            offset = size;
        }
    }
    return plan;
}

LinePlan LineModel::anyCutPieces(int size)
{
    const std::chrono::nanoseconds c = m_characterTime;
    // At 19200 baud and 11 bits 27 characters fit into 16 ms, so 27 is the longest piece.
    const int longest = std::clamp(int(AnyCutLongestPause / c), UartFifoDepth, AnyCutLargest);
    LinePlan plan{{}, c * size, {}};
    for (int offset = 0; offset < size;) {
        const int largest = pick(0, 1) == 0 ? AnyCutSmall : longest;
        const int length = std::min(pick(1, largest), size - offset);
        plan.pieces.append(LinePiece{offset, length, c * (offset + length)});
        offset += length;
    }
    return plan;
}

LinePlan LineModel::pausePieces(int size)
{
    const std::chrono::nanoseconds c = m_characterTime;
    LinePlan plan;
    std::chrono::nanoseconds at{0};
    for (int offset = 0; offset < size;) {
        const std::chrono::nanoseconds pause = m_shortestPause + std::chrono::microseconds(pick(0, int(m_pauseSpan.count())));
        const int fits = std::max(1, int(pause / c));
        const int length = std::min(pick(1, fits), size - offset);
        // A pause shorter than one character still gets one byte, which needs a full character
        // time; the larger value keeps a piece from arriving before its bytes have.
        at = offset == 0 ? c * length : at + std::max<std::chrono::nanoseconds>(pause, c * length);
        plan.pieces.append(LinePiece{offset, length, at});
        offset += length;
    }
    plan.lastByte = at;
    // Not negative, since each step above adds at least the line time of its bytes.
    plan.pauses = at - c * size;
    return plan;
}

} // namespace norvane::device
