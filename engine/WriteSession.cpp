// The write session: the device reads stored files back (docs/protocol.md §8).
#include "engine/TransferEngine.h"

#include "engine/SlotRecord.h"

namespace norvane {

void TransferEngine::writeStep(HeldMessage message)
{
    switch (message) {
    case HeldMessage::WakeUpBlock:
        writeWakeUp();
        break;
    case HeldMessage::SingleByte:
        writeSingleByte();
        break;
    case HeldMessage::FileHeader:
        writeFileHeader(0);
        break;
    case HeldMessage::Answer:
        writeChunk(m_writeState);
        break;
    case HeldMessage::ClosingBytes:
        writeEnd();
        break;
    case HeldMessage::AnswerAndHeader:
        writeFileHeader(1);
        break;
    case HeldMessage::None:
    case HeldMessage::SixByteMessage:
    case HeldMessage::Frame:
        break;
    }
}

// EOT ends the session; any other byte is dropped.
void TransferEngine::writeSingleByte()
{
    const bool end = m_accumulation[0] == EOT;
    m_accumulatedLength = 0;
    if (end)
        writeSessionEnded();
}

void TransferEngine::writeWakeUp()
{
    m_accumulatedLength = 0;
    const bool accepted = m_accumulation[WakeUpLength - 1] == CR;
    m_events.onWakeUpBlock(true, accepted);
    if (!accepted)
        return;
    m_writeState = WriteState::AwaitingHeader;
    m_line.writeByte(ACK);
}

// h is where the header's byte 0 stands: 0 for the plain header, 1 when it
// follows the answer byte to the previous file's last chunk.
void TransferEngine::writeFileHeader(int h)
{
    m_accumulatedLength = 0;
    const std::size_t at = static_cast<std::size_t>(h);
    m_sendFileName = nameFromHeader(h);
    m_recordLogging = m_accumulation[at + 2] == RecordFileKind;

    const std::int64_t size = m_store.openForSending(m_sendFileName);
    if (size < 0) {
        m_events.onFileMissing(m_sendFileName);
        m_writeState = WriteState::AwaitingHeader;
        m_line.writeByte(EOT);
        return;
    }

    m_events.onFileBegun(m_sendFileName, true);
    m_sendSlotCount = static_cast<int>(size / static_cast<std::int64_t>(SlotSize));
    m_sendTailLength = static_cast<int>(size % static_cast<std::int64_t>(SlotSize));
    m_shrinkReported = false;

    m_chunkIndex = 0;
    m_writeState = h == 0 ? WriteState::SendingFile : WriteState::SendingNextFile;

    std::uint8_t check = ETB;
    for (std::size_t i = at; i <= at + 5; ++i) {
        if (i > at)
            check ^= m_accumulation[i];
        m_line.writeByte(m_accumulation[i]);
    }
    m_line.writeByte(ETB);
    m_line.writeByte(check);
}

void TransferEngine::writeChunk(WriteState nextState)
{
    m_accumulatedLength = 0;
    const bool last = m_chunkIndex == m_sendSlotCount;
    const std::size_t count = last ? static_cast<std::size_t>(m_sendTailLength) : SlotSize;

    // The count was fixed when the header was handled; a file that has shrunk
    // since then is padded with zero bytes so the device still gets the slot,
    // and counts as incomplete.
    m_chunkBuffer.fill(0);
    const std::size_t got = m_store.readSlot(m_chunkIndex, m_chunkBuffer.data(), count);
    if (got < count && !m_shrinkReported) {
        m_shrinkReported = true;
        m_events.onFileShrank(m_sendFileName);
    }

    // The chunk goes out before the session moves on: a write that fails
    // (it queues nothing) leaves this chunk for the device's next request.
    if (count > 0)
        m_line.writeString(std::string(reinterpret_cast<const char*>(m_chunkBuffer.data()), count));

    const int recordNumber = m_chunkIndex + 1;
    if (count == SlotSize)
        ++m_chunkIndex;
    m_events.onSlotPassed(true, slotRecordOf(recordNumber, m_chunkBuffer.data(), count,
                                             m_recordLogging && count >= RecordLineMinLength));
    m_events.onFileProgressed(static_cast<std::int64_t>(count), recordNumber);
    m_writeState = last ? WriteState::LastChunkSent : nextState;
    if (!last)
        return;
    m_store.closeSending();
    const std::int64_t sent = static_cast<std::int64_t>(m_sendSlotCount) * SlotSize + m_sendTailLength;
    if (m_shrinkReported)
        m_events.onFileSentShort(m_sendFileName, sent);
    else
        m_events.onFileSent(m_sendFileName, sent);
}

void TransferEngine::writeEnd()
{
    m_accumulatedLength = 0;
    writeSessionEnded();
    m_line.writeByte(ACK);
}

// The device has ended the session: EOT in state 1, or the closing two bytes.
void TransferEngine::writeSessionEnded()
{
    m_writeState = WriteState::AwaitingWakeUp;
    m_store.closeSending();
    m_events.onSessionEnded(true);
}

} // namespace norvane
