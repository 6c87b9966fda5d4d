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
    // incomplete files get their status lines (docs/protocol.md §10) after
    // whatever the front end shows of idle.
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
    const std::string& saveFileName() const { return m_saveFileName; }
    int saveSlotIndex() const { return m_saveSlotIndex; }
    bool recordLogging() const { return m_recordLogging; }
    int retryTicks() const { return m_retryTicks; }
    const std::string& loadFileName() const { return m_loadFileName; }
    int loadSlotCount() const { return m_loadSlotCount; }
    int loadTailLength() const { return m_loadTailLength; }
    int loadSlotIndex() const { return m_loadSlotIndex; }
    bool lastChunkSent() const { return m_lastChunkSent; }

private:
    Disposition heldDisposition() const;
    void step();
    void updateQuietWait(bool restart);
    void dropHeld();

    void readStep();
    void readWakeUp();
    void readFileHeader();
    void readSixByteMessage();
    void readFrame();
    void storeMessage();
    void completeReceivedFile(std::int64_t size);
    void declareIncomplete(bool showNow);
    void reportIncomplete(const std::string& name);

    void writeStep();
    void writeWakeUp();
    void writeFileHeader(int h);
    void writeChunk(int& chunkIndex, WriteState nextState);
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
    std::string m_saveFileName;
    int m_saveSlotIndex = 0;
    bool m_recordLogging = true;
    int m_retryTicks = 0;

    std::string m_loadFileName;
    int m_loadSlotCount = 0;
    int m_loadTailLength = 0;
    int m_loadSlotIndex = 0;
    bool m_lastChunkSent = false;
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
