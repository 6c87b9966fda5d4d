#pragma once

#include "engine/ControlBytes.h"
#include "engine/DataStore.h"
#include "engine/Disposition.h"
#include "engine/EngineHost.h"
#include "engine/SessionState.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// The device protocol of both directions, as docs/protocol.md describes it.
// Its state is its own: a front end chooses the direction and returns it to
// idle through the commands below, and reads the state through the view.
class TransferEngine {
public:
    // The data files are the store's; events hears what happened.
    TransferEngine(EngineLine& line, EngineEvents& events, DataStore& store);
    TransferEngine(EngineHost& host, DataStore& store);

    // Every byte of one receive event, in order; any length, empty included.
    void processReceived(std::string_view bytes);

    // One tick of the read session's response time-out.
    void responseTimeoutElapsed();

    // The line has stayed quiet since the last delivery for the wait the
    // engine asked for: a count that waited for it is acted on, line noise
    // and stale pieces are dropped.
    void quietElapsed();

    // Back to idle: state 0, nothing held, no timer armed; the session's
    // incomplete files are reported (docs/protocol.md §10) after whatever
    // the front end shows of idle.
    void returnToIdle();
    // Disarms the time-out and the wait for quiet, keeping everything else.
    void cancelTimers();
    // The line has gone: nothing may be answered on it any more, and a file
    // being received cannot be completed.
    void lineLost();

    // The direction of the next session: false reads from the device,
    // true writes to it.
    void setWriteMode(bool writeMode) { m_writeMode = writeMode; }
    // Whether record lines go to the record log; each file header sets it anew.
    void setRecordLogging(bool recordLogging) { m_recordLogging = recordLogging; }

    // A read-only view of the session, in the protocol's words: the state,
    // the bytes accumulated towards the next message and its expected length,
    // the name of the file being received or sent and its slot.
    bool writeMode() const { return m_writeMode; }
    ReadState readState() const { return m_readState; }
    WriteState writeState() const { return m_writeState; }
    // The state of the session's direction, by its number in the protocol's tables.
    int sessionState() const { return m_writeMode ? static_cast<int>(m_writeState) : static_cast<int>(m_readState); }
    // A session is under way: past its wake-up block, not yet ended.
    bool inSession() const { return sessionState() != 0; }
    const std::array<std::uint8_t, RxBufferSize>& accumulation() const { return m_accumulation; }
    int accumulatedLength() const { return m_accumulatedLength; }
    int expectedLength() const { return m_expectedLength; }
    bool expectedLengthKnown() const { return m_expectedLengthKnown; }
    const std::string& receiveFileName() const { return m_receiveFileName; }
    int receiveSlotIndex() const { return m_receiveSlotIndex; }
    bool recordLogging() const { return m_recordLogging; }
    const std::string& sendFileName() const { return m_sendFileName; }
    // The chunk the device's next answer asks for.
    int chunkIndex() const { return m_chunkIndex; }

private:
    HeldBytes heldBytes() const;
    // Acts on the message the bytes held make.
    void step(HeldMessage message);
    void updateQuietWait(bool restart);
    void dropHeld();

    void readStep(HeldMessage message);
    void readSingleByte();
    void readWakeUp();
    void readFileHeader();
    void readSixByteMessage();
    void readFrame();
    void storeMessage();
    void completeReceivedFile(std::int64_t size);
    void declareIncomplete(bool showNow);
    void reportIncomplete(const std::string& name);

    void writeStep(HeldMessage message);
    void writeSingleByte();
    void writeWakeUp();
    void writeFileHeader(int h);
    void writeChunk(WriteState nextState);
    void writeEnd();
    void writeSessionEnded();

    std::string nameFromHeader(int h) const;

    bool m_writeMode = false;
    ReadState m_readState = ReadState::AwaitingWakeUp;
    WriteState m_writeState = WriteState::AwaitingWakeUp;
    std::array<std::uint8_t, RxBufferSize> m_accumulation{};
    int m_accumulatedLength = 0;
    int m_expectedLength = 0;
    bool m_expectedLengthKnown = false;
    // The frame being stored, copied out of the accumulation.
    std::array<std::uint8_t, BlockBufferSize> m_frameBuffer{};
    std::string m_receiveFileName;
    int m_receiveSlotIndex = 0;
    bool m_recordLogging = true;
    int m_retryTicks = 0;

    std::string m_sendFileName;
    int m_sendSlotCount = 0;
    int m_sendTailLength = 0;
    int m_chunkIndex = 0;
    // The slot being sent.
    std::array<std::uint8_t, SlotSize> m_chunkBuffer{};

    EngineLine& m_line;
    EngineEvents& m_events;
    DataStore& m_store;
    // The file whose header was taken and that is not yet complete, and
    // whether it has been declared incomplete (after a file error).
    std::string m_receivingName;
    bool m_receivingDeclared = false;
    // Files of this session that were left incomplete, by name.
    std::vector<std::string> m_incomplete;
    QuietWait m_quietWait = QuietWait::None;
    // A data file that shrank while being sent is reported once.
    bool m_shrinkReported = false;
};

} // namespace norvane
