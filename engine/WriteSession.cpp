#include "engine/WriteSession.h"

#include "engine/SlotRecord.h"

namespace norvane {

WriteSession::WriteSession(EngineLine& line, EngineEvents& events, DataStore& store, Accumulation& accumulation)
    : m_line(line)
    , m_events(events)
    , m_store(store)
    , m_accumulation(accumulation)
{
}

void WriteSession::step(HeldMessage message)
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
        writeChunk();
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
void WriteSession::writeSingleByte()
{
    const bool end = m_accumulation.bytes[0] == EOT;
    m_accumulation.length = 0;
    if (end)
        writeSessionEnded();
}

void WriteSession::writeWakeUp()
{
    m_accumulation.length = 0;
    const bool accepted = m_accumulation.bytes[WakeUpLength - 1] == CR;
    m_events.onWakeUpBlock(true, accepted);
    if (!accepted)
        return;
    m_state = WriteState::AwaitingHeader;
    m_line.writeByte(ACK);
}

// h is where the header's byte 0 stands: 0 for the plain header, 1 when it
// follows the answer byte to the previous file's last chunk.
void WriteSession::writeFileHeader(int h)
{
    m_accumulation.length = 0;
    const std::size_t at = static_cast<std::size_t>(h);
    m_fileName = m_accumulation.nameFromHeader(h);
    m_recordLogging = m_accumulation.bytes[at + 2] == RecordFileKind;

    const std::int64_t size = m_store.openForSending(m_fileName);
    if (size < 0) {
        m_events.onFileMissing(m_fileName);
        m_state = WriteState::AwaitingHeader;
        m_line.writeByte(EOT);
        return;
    }

    m_events.onFileBegun(m_fileName, true);
    m_slotCount = static_cast<int>(size / static_cast<std::int64_t>(SlotSize));
    m_tailLength = static_cast<int>(size % static_cast<std::int64_t>(SlotSize));
    m_shrinkReported = false;

    m_slotIndex = 0;
    m_state = h == 0 ? WriteState::SendingFile : WriteState::SendingNextFile;

    std::uint8_t check = ETB;
    for (std::size_t i = at; i <= at + 5; ++i) {
        if (i > at)
            check ^= m_accumulation.bytes[i];
        m_line.writeByte(m_accumulation.bytes[i]);
    }
    m_line.writeByte(ETB);
    m_line.writeByte(check);
}

// The chunk the device's answer asks for; the state stays until the last.
void WriteSession::writeChunk()
{
    m_accumulation.length = 0;
    const bool last = m_slotIndex == m_slotCount;
    const std::size_t count = last ? static_cast<std::size_t>(m_tailLength) : SlotSize;

    // The count was fixed when the header was handled; a file that has shrunk
    // since then is padded with zero bytes so the device still gets the slot,
    // and counts as incomplete.
    m_chunkBuffer.fill(0);
    const std::size_t got = m_store.readSlot(m_slotIndex, m_chunkBuffer.data(), count);
    if (got < count && !m_shrinkReported) {
        m_shrinkReported = true;
        m_events.onFileShrank(m_fileName);
    }

    // The chunk goes out before the session moves on: a write that fails
    // (it queues nothing) leaves this chunk for the device's next request.
    if (count > 0)
        m_line.writeString(std::string(reinterpret_cast<const char*>(m_chunkBuffer.data()), count));

    const int recordNumber = m_slotIndex + 1;
    if (count == SlotSize)
        ++m_slotIndex;
    m_events.onSlotPassed(true, slotRecordOf(recordNumber, m_chunkBuffer.data(), count,
                                             m_recordLogging && count >= RecordLineMinLength));
    m_events.onFileProgressed(static_cast<std::int64_t>(count), recordNumber);
    if (!last)
        return;
    m_state = WriteState::LastChunkSent;
    m_store.closeSending();
    const std::int64_t sent = static_cast<std::int64_t>(m_slotCount) * SlotSize + m_tailLength;
    if (m_shrinkReported)
        m_events.onFileSentShort(m_fileName, sent);
    else
        m_events.onFileSent(m_fileName, sent);
}

void WriteSession::writeEnd()
{
    m_accumulation.length = 0;
    writeSessionEnded();
    m_line.writeByte(ACK);
}

// The device has ended the session: EOT in state 1, or the closing two bytes.
void WriteSession::writeSessionEnded()
{
    m_state = WriteState::AwaitingWakeUp;
    m_store.closeSending();
    m_events.onSessionEnded(true);
}

} // namespace norvane
