#pragma once

#include "engine/Accumulation.h"
#include "engine/ControlBytes.h"
#include "engine/DataStore.h"
#include "engine/Disposition.h"
#include "engine/EngineHost.h"
#include "engine/ReadSession.h"
#include "engine/SessionState.h"
#include "engine/WriteSession.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
    void setRecordLogging(bool recordLogging)
    {
        m_read.setRecordLogging(recordLogging);
        m_write.setRecordLogging(recordLogging);
    }

    // A read-only view of the session, in the protocol's words: the state,
    // the bytes accumulated towards the next message, the name of the file
    // being received or sent and its slot.
    bool writeMode() const { return m_writeMode; }
    ReadState readState() const { return m_read.state(); }
    WriteState writeState() const { return m_write.state(); }
    // The state of the session's direction, by its number in the protocol's tables.
    int sessionState() const { return m_writeMode ? static_cast<int>(writeState()) : static_cast<int>(readState()); }
    // A session is under way: past its wake-up block, not yet ended.
    bool inSession() const { return sessionState() != 0; }
    const std::array<std::uint8_t, RxBufferSize>& accumulation() const { return m_accumulation.bytes; }
    int accumulatedLength() const { return m_accumulation.length; }
    const std::string& receiveFileName() const { return m_read.fileName(); }
    int receiveSlotIndex() const { return m_read.slotIndex(); }
    const std::string& sendFileName() const { return m_write.fileName(); }
    // The chunk the device's next answer asks for.
    int chunkIndex() const { return m_write.slotIndex(); }

private:
    HeldBytes heldBytes() const;
    // Acts on the message the bytes held make.
    void step(HeldMessage message);
    void updateQuietWait(bool restart);
    void dropHeld();

    EngineLine& m_line;
    EngineEvents& m_events;
    DataStore& m_store;
    bool m_writeMode = false;
    Accumulation m_accumulation;
    ReadSession m_read;
    WriteSession m_write;
    QuietWait m_quietWait = QuietWait::None;
};

} // namespace norvane
