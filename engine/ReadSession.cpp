#include "engine/ReadSession.h"

#include "engine/SlotRecord.h"

#include <algorithm>
#include <cstring>

namespace norvane {

ReadSession::ReadSession(EngineLine& line, EngineEvents& events, DataStore& store, Accumulation& accumulation)
    : m_line(line)
    , m_events(events)
    , m_store(store)
    , m_accumulation(accumulation)
{
}

void ReadSession::step(HeldMessage message)
{
    switch (message) {
    case HeldMessage::WakeUpBlock:
        readWakeUp();
        break;
    case HeldMessage::SingleByte:
        readSingleByte();
        break;
    case HeldMessage::FileHeader:
        readFileHeader();
        break;
    case HeldMessage::SixByteMessage:
        readSixByteMessage();
        break;
    case HeldMessage::Frame:
        readFrame();
        break;
    case HeldMessage::None:
    case HeldMessage::Answer:
    case HeldMessage::ClosingBytes:
    case HeldMessage::AnswerAndHeader:
        break;
    }
}

// EOT ends the session; any other byte is dropped.
void ReadSession::readSingleByte()
{
    const bool end = m_accumulation.bytes[0] == EOT;
    m_accumulation.length = 0;
    if (!end)
        return;
    m_events.onSessionEnded(false);
    m_state = ReadState::AwaitingWakeUp;
}

void ReadSession::readWakeUp()
{
    const bool accepted = m_accumulation.bytes[WakeUpLength - 1] == CR;
    m_accumulation.length = 0;
    m_events.onWakeUpBlock(false, accepted);
    if (!accepted)
        return;
    m_state = ReadState::AwaitingHeader;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

void ReadSession::readFileHeader()
{
    m_accumulation.length = 0;
    const std::string name = m_accumulation.nameFromHeader(0);
    m_recordLogging = m_accumulation.bytes[2] == RecordFileKind;
    m_fileName = name;
    m_receivingName = name;
    m_receivingDeclared = false;
    m_events.onFileBegun(name, false);
    m_slotIndex = 0;
    m_state = ReadState::ReceivingFile;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

// Messages go to the file's staging copy; the data file of that name, if
// any, stays as it was until the file is complete. A message that cannot be
// stored is dropped with its error, so that the device's next repeat of it
// starts afresh instead of joining it as noise.
void ReadSession::storeMessage()
{
    std::memcpy(m_frameBuffer.data(), m_accumulation.bytes.data(), static_cast<std::size_t>(m_accumulation.length));
    try {
        if (m_slotIndex == 0)
            m_store.beginFile(m_fileName);
        m_store.storeSlot(m_slotIndex, m_frameBuffer.data(), static_cast<std::size_t>(m_accumulation.length));
    } catch (const DataFileError&) {
        m_accumulation.length = 0;
        declareIncomplete(true);
        throw;
    }
    m_events.onFileProgressed(m_accumulation.length, m_slotIndex + 1);
}

void ReadSession::completeReceivedFile(std::int64_t size)
{
    try {
        m_store.completeFile();
    } catch (const DataFileError&) {
        m_accumulation.length = 0;
        declareIncomplete(true);
        throw;
    }
    m_incomplete.erase(std::remove(m_incomplete.begin(), m_incomplete.end(), m_receivingName), m_incomplete.end());
    m_events.onFileReceived(m_receivingName, size, true);
    m_receivingName.clear();
}

void ReadSession::reportIncomplete(const std::string& name)
{
    m_events.onFileIncomplete(name, m_store.stagedSize(name) > 0);
}

void ReadSession::reportIncompleteFiles()
{
    for (const std::string& name : m_incomplete)
        reportIncomplete(name);
    m_incomplete.clear();
}

void ReadSession::declareIncomplete(bool showNow)
{
    if (m_receivingName.empty())
        return;
    const std::string name = m_receivingName;
    if (!m_receivingDeclared) {
        m_receivingDeclared = true;
        if (std::find(m_incomplete.begin(), m_incomplete.end(), name) == m_incomplete.end())
            m_incomplete.push_back(name);
        if (showNow)
            reportIncomplete(name);
        m_events.onFileReceived(name, m_store.stagedSize(name), false);
    }
}

void ReadSession::readSixByteMessage()
{
    m_line.setTimerArmed(false);
    storeMessage();
    completeReceivedFile(static_cast<std::int64_t>(m_slotIndex) * SlotSize + SixByteMessageLength);
    m_accumulation.length = 0;
    m_state = ReadState::AwaitingHeader;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

void ReadSession::readFrame()
{
    // A frame longer than a slot cannot be stored without overwriting the
    // next one: refuse it unanswered and let the device send it again.
    if (m_accumulation.length > static_cast<int>(SlotSize)) {
        const int length = m_accumulation.length;
        m_accumulation.length = 0;
        m_events.onFrameRefused(length);
        return;
    }

    m_line.setTimerArmed(false);
    storeMessage();
    const bool last = m_accumulation.bytes[static_cast<std::size_t>(m_accumulation.length) - 2] == ETX;
    if (last)
        completeReceivedFile(static_cast<std::int64_t>(m_slotIndex) * SlotSize + m_accumulation.length);
    m_events.onSlotPassed(false, slotRecordOf(m_slotIndex + 1, m_accumulation.bytes.data(),
                                              static_cast<std::size_t>(m_accumulation.length), m_recordLogging));
    ++m_slotIndex;
    if (last) {
        m_accumulation.length = 0;
        m_state = ReadState::AwaitingHeader;
    } else {
        m_retryTicks = 0;
        m_line.setTimerArmed(true);
        m_accumulation.length = 0;
    }
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

bool ReadSession::countTimeoutTick()
{
    ++m_retryTicks;
    return m_retryTicks <= MaxResponseRetries;
}

void ReadSession::retryResponse()
{
    m_events.onResponseRetried(m_retryTicks);
    m_line.writeByte(NAK);
}

void ReadSession::timeOut()
{
    m_line.setTimerArmed(false);
    m_events.onTimedOut();
    m_line.writeByte(EOT);
}

} // namespace norvane
