// The read session: the device saves its files, the PC stores them (docs/protocol.md §6, §7).
#include "engine/TransferEngine.h"

#include "engine/SlotRecord.h"

#include <algorithm>
#include <cstring>

namespace norvane {

namespace {
constexpr int MaxRetries = 10;
}

void TransferEngine::readStep(HeldMessage message)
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
void TransferEngine::readSingleByte()
{
    const bool end = m_accumulation[0] == EOT;
    m_accumulatedLength = 0;
    if (!end)
        return;
    m_events.onSessionEnded(false);
    m_readState = ReadState::AwaitingWakeUp;
}

void TransferEngine::readWakeUp()
{
    const bool accepted = m_accumulation[WakeUpLength - 1] == CR;
    m_accumulatedLength = 0;
    m_events.onWakeUpBlock(false, accepted);
    if (!accepted)
        return;
    m_readState = ReadState::AwaitingHeader;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::readFileHeader()
{
    m_accumulatedLength = 0;
    const std::string name = nameFromHeader(0);
    m_recordLogging = m_accumulation[2] == RecordFileKind;
    m_receiveFileName = name;
    m_receivingName = name;
    m_receivingDeclared = false;
    m_events.onFileBegun(name, false);
    m_receiveSlotIndex = 0;
    m_readState = ReadState::ReceivingFile;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

// Messages go to the file's staging copy; the data file of that name, if
// any, stays as it was until the file is complete. A message that cannot be
// stored is dropped with its error, so that the device's next repeat of it
// starts afresh instead of joining it as noise.
void TransferEngine::storeMessage()
{
    std::memcpy(m_frameBuffer.data(), m_accumulation.data(), static_cast<std::size_t>(m_accumulatedLength));
    try {
        if (m_receiveSlotIndex == 0)
            m_store.beginFile(m_receiveFileName);
        m_store.storeSlot(m_receiveSlotIndex, m_frameBuffer.data(), static_cast<std::size_t>(m_accumulatedLength));
    } catch (const DataFileError&) {
        m_accumulatedLength = 0;
        declareIncomplete(true);
        throw;
    }
    m_events.onFileProgressed(m_accumulatedLength, m_receiveSlotIndex + 1);
}

void TransferEngine::completeReceivedFile(std::int64_t size)
{
    try {
        m_store.completeFile();
    } catch (const DataFileError&) {
        m_accumulatedLength = 0;
        declareIncomplete(true);
        throw;
    }
    m_incomplete.erase(std::remove(m_incomplete.begin(), m_incomplete.end(), m_receivingName), m_incomplete.end());
    m_events.onFileReceived(m_receivingName, size, true);
    m_receivingName.clear();
}

void TransferEngine::reportIncomplete(const std::string& name)
{
    m_events.onFileIncomplete(name, m_store.stagedSize(name) > 0);
}

// showNow: the file is reported at once; else it is with the others when
// the session returns to idle.
void TransferEngine::declareIncomplete(bool showNow)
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

void TransferEngine::readSixByteMessage()
{
    m_line.setTimerArmed(false);
    storeMessage();
    completeReceivedFile(static_cast<std::int64_t>(m_receiveSlotIndex) * SlotSize + SixByteMessageLength);
    m_accumulatedLength = 0;
    m_readState = ReadState::AwaitingHeader;
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::readFrame()
{
    // A frame longer than a slot cannot be stored without overwriting the
    // next one: refuse it unanswered and let the device send it again.
    if (m_accumulatedLength > static_cast<int>(SlotSize)) {
        const int length = m_accumulatedLength;
        m_accumulatedLength = 0;
        m_events.onFrameRefused(length);
        return;
    }

    m_line.setTimerArmed(false);
    storeMessage();
    const bool last = m_accumulation[static_cast<std::size_t>(m_accumulatedLength) - 2] == ETX;
    if (last)
        completeReceivedFile(static_cast<std::int64_t>(m_receiveSlotIndex) * SlotSize + m_accumulatedLength);
    m_events.onSlotPassed(false, slotRecordOf(m_receiveSlotIndex + 1, m_accumulation.data(),
                                              static_cast<std::size_t>(m_accumulatedLength), m_recordLogging));
    ++m_receiveSlotIndex;
    if (last) {
        m_accumulatedLength = 0;
        m_readState = ReadState::AwaitingHeader;
    } else {
        m_retryTicks = 0;
        m_line.setTimerArmed(true);
        m_accumulatedLength = 0;
    }
    m_line.writeString(std::string(1, static_cast<char>(ACK)));
}

void TransferEngine::responseTimeoutElapsed()
{
    ++m_retryTicks;
    if (m_retryTicks <= MaxRetries) {
        m_accumulatedLength = 0;
        updateQuietWait(false);
        m_events.onResponseRetried(m_retryTicks);
        m_line.writeByte(NAK);
        return;
    }
    m_line.setTimerArmed(false);
    m_events.onTimedOut();
    m_line.writeByte(EOT);
}

} // namespace norvane
