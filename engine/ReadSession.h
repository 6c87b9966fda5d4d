#pragma once

#include "engine/Accumulation.h"
#include "engine/DataStore.h"
#include "engine/Disposition.h"
#include "engine/EngineHost.h"
#include "engine/SessionState.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace norvane {

// The read half of the transfer engine: the device saves its files, the PC
// stores them (docs/protocol.md §6, §7). It acts on the messages the engine
// finds in the accumulation and empties it as it takes them.
class ReadSession {
public:
    // The NAKs of one response time-out before it gives up with EOT.
    static constexpr int MaxResponseRetries = 10;

    ReadSession(EngineLine& line, EngineEvents& events, DataStore& store, Accumulation& accumulation);

    // Acts on the message the bytes held make in this half's state.
    void step(HeldMessage message);

    // One tick of the response time-out: true while the device is still to
    // be asked again (retryResponse), false once the retries are spent
    // (timeOut).
    bool countTimeoutTick();
    void retryResponse();
    void timeOut();

    // Back to state 0, keeping the files left incomplete until reported.
    void resetState() { m_state = ReadState::AwaitingWakeUp; }
    // The file being received cannot be completed; showNow: it is reported
    // at once, else with the others by reportIncompleteFiles.
    void declareIncomplete(bool showNow);
    // Reports the session's incomplete files and forgets them.
    void reportIncompleteFiles();

    void setRecordLogging(bool recordLogging) { m_recordLogging = recordLogging; }

    ReadState state() const { return m_state; }
    const std::string& fileName() const { return m_fileName; }
    int slotIndex() const { return m_slotIndex; }

private:
    void readSingleByte();
    void readWakeUp();
    void readFileHeader();
    void readSixByteMessage();
    void readFrame();
    void storeMessage();
    void completeReceivedFile(std::int64_t size);
    void reportIncomplete(const std::string& name);

    EngineLine& m_line;
    EngineEvents& m_events;
    DataStore& m_store;
    Accumulation& m_accumulation;

    ReadState m_state = ReadState::AwaitingWakeUp;
    // The frame being stored, copied out of the accumulation.
    std::array<std::uint8_t, BlockBufferSize> m_frameBuffer{};
    std::string m_fileName;
    int m_slotIndex = 0;
    bool m_recordLogging = true;
    int m_retryTicks = 0;
    // The file whose header was taken and that is not yet complete, and
    // whether it has been declared incomplete (after a file error).
    std::string m_receivingName;
    bool m_receivingDeclared = false;
    // Files of this session that were left incomplete, by name.
    std::vector<std::string> m_incomplete;
};

} // namespace norvane
