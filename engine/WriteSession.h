#pragma once

#include "engine/Accumulation.h"
#include "engine/DataStore.h"
#include "engine/Disposition.h"
#include "engine/EngineHost.h"
#include "engine/SessionState.h"

#include <array>
#include <cstdint>
#include <string>

namespace norvane {

// The write half of the transfer engine: the device reads stored files back
// (docs/protocol.md §8). It acts on the messages the engine finds in the
// accumulation and empties it as it takes them.
class WriteSession {
public:
    WriteSession(EngineLine& line, EngineEvents& events, DataStore& store, Accumulation& accumulation);

    // Acts on the message the bytes held make in this half's state.
    void step(HeldMessage message);

    void resetState() { m_state = WriteState::AwaitingWakeUp; }
    void setRecordLogging(bool recordLogging) { m_recordLogging = recordLogging; }

    WriteState state() const { return m_state; }
    const std::string& fileName() const { return m_fileName; }
    // The slot the device's next answer asks for.
    int slotIndex() const { return m_slotIndex; }

private:
    void writeSingleByte();
    void writeWakeUp();
    void writeFileHeader(int h);
    void writeChunk();
    void writeEnd();
    void writeSessionEnded();

    EngineLine& m_line;
    EngineEvents& m_events;
    DataStore& m_store;
    Accumulation& m_accumulation;

    WriteState m_state = WriteState::AwaitingWakeUp;
    std::string m_fileName;
    int m_slotCount = 0;
    int m_tailLength = 0;
    int m_slotIndex = 0;
    bool m_recordLogging = true;
    // The slot being sent.
    std::array<std::uint8_t, SlotSize> m_chunkBuffer{};
    // A data file that shrank while being sent is reported once.
    bool m_shrinkReported = false;
};

} // namespace norvane
