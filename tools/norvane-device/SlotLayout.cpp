/*
 * Converts between a list of messages and one file image in which each message starts on a
 * 512-byte slot boundary. Building only pads and appends; splitting walks the slots, takes each
 * frame's length from its own header and checks the frame before keeping it. The first broken rule
 * ends the split with the slot number and reason, and no partial list is returned.
 */
#include "tools/norvane-device/SlotLayout.h"

#include "tools/norvane-device/ControlBytes.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/LengthField.h"

namespace norvane::device {

QByteArray dataFileContent(const QList<QByteArray> &messages)
{
    QByteArray content;
    for (qsizetype n = 0; n < messages.size(); ++n) {
        // The resize for the next message would cut off whatever ran past this slot.
        Q_ASSERT(messages[n].size() <= SlotSize);
        // Pads up to the slot start, so the last message gets no padding: after a 10-byte first
        // message, the second one's turn adds 502 zeros.
        content.resize(n * SlotSize, '\0');
        content.append(messages[n]);
    }
    return content;
}

std::optional<QList<QByteArray>> splitDataFile(const QByteArray &content, QString *error)
{
    const auto fail = [error](qsizetype slot, const QString &why) -> std::optional<QList<QByteArray>> {
        *error = QStringLiteral("slot %1: %2").arg(slot).arg(why);
        return std::nullopt;
    };
    if (content.isEmpty()) {
        *error = QStringLiteral("the file is empty");
        return std::nullopt;
    }
    QList<QByteArray> messages;
    for (qsizetype offset = 0; offset < content.size(); offset += SlotSize) {
        const qsizetype slot = offset / SlotSize;
        const qsizetype remaining = content.size() - offset;
        // Tested before the length field is read, because these six bytes are taken as they stand,
        // with no length or end mark check.
        if (remaining == SixByteMessageLength) {
            messages.append(content.mid(offset));
            break;
        }
        // The length field occupies bytes 1 and 2, so decoding it needs at least three bytes.
        if (remaining < 3)
            return fail(slot, QStringLiteral("%1 bytes are too few for a frame").arg(remaining));
        const int length = decodeLengthField(content[offset + 1], content[offset + 2]);
        // This also keeps the gap size, SlotSize - length, from going negative further down.
        if (length > SlotSize)
            return fail(slot, QStringLiteral("length field %1 does not fit a slot").arg(length));
        if (length < 3)
            return fail(slot, QStringLiteral("length field %1 is too short for a frame").arg(length));
        if (length > remaining)
            return fail(slot, QStringLiteral("length field %1 runs past the end of the file").arg(length));
        const QByteArray frame = content.mid(offset, length);
        const bool last = length == remaining;
        if (last) {
            if (endMark(frame) != control::ETX)
                return fail(slot, QStringLiteral("the file's last frame has no ETX end mark"));
        } else {
            // The PC takes any 6 bytes held as a six-byte message and any ETX
            // frame as a file's last, so neither can have more slots behind it.
            if (length == SixByteMessageLength)
                return fail(slot, QStringLiteral("a 6-byte message is followed by more slots"));
            if (endMark(frame) == control::ETX)
                return fail(slot, QStringLiteral("an ETX frame is followed by more slots"));
            // A frame with data behind it needs its whole slot: with length 100 and 300 bytes
            // remaining, only 200 of the 412 gap bytes are there.
            if (remaining < SlotSize)
                return fail(slot, QStringLiteral("the file ends inside the gap after a frame"));
            const QByteArray gap = content.mid(offset + length, SlotSize - length);
            if (gap.count('\0') != gap.size())
                return fail(slot, QStringLiteral("non-zero bytes after the frame"));
        }
        messages.append(frame);
    }
    return messages;
}

} // namespace norvane::device
