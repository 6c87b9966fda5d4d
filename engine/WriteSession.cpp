// The write session: the device reads stored files back (docs/protocol.md §8).
#include "engine/TransferEngine.h"

#include "engine/SlotRecord.h"

namespace norvane {

void TransferEngine::writeStep()
{
    switch (m_writeState) {
    case WriteState::AwaitingWakeUp:
        if (m_accumulatedLength == static_cast<int>(WakeUpLength))
            writeWakeUp();
        break;
    case WriteState::AwaitingHeader:
        if (m_accumulatedLength == 1) {
            const bool end = m_accumulation[0] == EOT;
            m_accumulatedLength = 0;
            if (end)
                writeSessionEnded();
        } else if (m_accumulatedLength == static_cast<int>(FileHeaderLength)) {
            writeFileHeader(0);
        }
        break;
    case WriteState::SendingFile:
        if (m_accumulatedLength == 1)
            writeChunk(m_saveSlotIndex, WriteState::SendingFile);
        break;
    case WriteState::LastChunkSent:
        if (m_accumulatedLength == 2)
            writeEnd();
        else if (m_accumulatedLength == static_cast<int>(FileHeaderLength) + 1)
            writeFileHeader(1);
        break;
    case WriteState::SendingNextFile:
        if (m_accumulatedLength == 1)
            writeChunk(m_loadSlotIndex, WriteState::SendingNextFile);
        break;
    }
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
    m_loadFileName = nameFromHeader(h);
    m_recordLogging = m_accumulation[at + 2] == RecordFileKind;

    const std::int64_t size = m_store.openForSending(m_loadFileName);
    if (size < 0) {
        m_events.onFileMissing(m_loadFileName);
        m_writeState = WriteState::AwaitingHeader;
        m_line.writeByte(EOT);
        return;
    }

    m_events.onFileBegun(m_loadFileName, true);
    m_loadSlotCount = static_cast<int>(size / static_cast<std::int64_t>(SlotSize));
    m_loadTailLength = static_cast<int>(size % static_cast<std::int64_t>(SlotSize));
    m_shrinkReported = false;

    if (h == 0) {
        m_saveSlotIndex = 0;
        m_writeState = WriteState::SendingFile;
    } else {
        m_loadSlotIndex = 0;
        m_writeState = WriteState::SendingNextFile;
    }

    std::uint8_t check = ETB;
    for (std::size_t i = at; i <= at + 5; ++i) {
        if (i > at)
            check ^= m_accumulation[i];
        m_line.writeByte(m_accumulation[i]);
    }
    m_line.writeByte(ETB);
    m_line.writeByte(check);
}

void TransferEngine::writeChunk(int& chunkIndex, WriteState nextState)
{
    m_accumulatedLength = 0;
    const bool last = chunkIndex == m_loadSlotCount;
    const std::size_t count = last ? static_cast<std::size_t>(m_loadTailLength) : SlotSize;

    // The count was fixed when the header was handled; a file that has shrunk
    // since then is padded with zero bytes so the device still gets the slot,
    // and counts as incomplete.
    m_chunkBuffer.fill(0);
    const std::size_t got = m_store.readSlot(chunkIndex, m_chunkBuffer.data(), count);
    if (got < count && !m_shrinkReported) {
        m_shrinkReported = true;
        m_events.onFileShrank(m_loadFileName);
    }

    // The chunk goes out before the session moves on: a write that fails
    // (it queues nothing) leaves this chunk for the device's next request.
    if (count > 0)
        m_line.writeString(std::string(reinterpret_cast<const char*>(m_chunkBuffer.data()), count));

    m_lastChunkSent = last;
    const int recordNumber = chunkIndex + 1;
    if (count == SlotSize)
        ++chunkIndex;
    m_events.onSlotPassed(true, slotRecordOf(recordNumber, m_chunkBuffer.data(), count,
                                             m_recordLogging && count >= RecordLineMinLength));
    m_events.onFileProgressed(static_cast<std::int64_t>(count), recordNumber);
    m_writeState = m_lastChunkSent ? WriteState::LastChunkSent : nextState;
    if (!m_lastChunkSent)
        return;
    m_store.closeSending();
    const std::int64_t sent = static_cast<std::int64_t>(m_loadSlotCount) * SlotSize + m_loadTailLength;
    if (m_shrinkReported)
        m_events.onFileSentShort(m_loadFileName, sent);
    else
        m_events.onFileSent(m_loadFileName, sent);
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
