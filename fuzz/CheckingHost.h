#pragma once

#include "engine/EngineHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::fuzz {

// One call of writeByte or writeString.
struct PortCall {
    bool isString;
    std::string bytes;
};

// What a step hands the engine: the answers it may bring differ.
enum class StepInput {
    Delivery, // a receive event
    Tick,     // a tick of the response time-out
    Quiet,    // the armed wait for quiet ran out
    Host,     // the host's own doing (Reset, a lost line, changed files)
};

// Stands in for the session driver and checks what the engine asks of it as
// it asks: the names it reports are UTF-8, no answer is longer than a chunk.
// What one step wrote is kept for checkStepAnswers, the counts of the bytes
// it dropped for noiseDrops, the waits it started for quietStarts.
class CheckingHost : public EngineHost {
public:

    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void setTimerArmed(bool armed) override;
    void setQuietWait(QuietWait wait) override;

    void onFileBegun(const std::string& name, bool sending) override;
    void onFileMissing(const std::string& name) override;
    void onFileIncomplete(const std::string& name, bool partKept) override;
    void onFileShrank(const std::string& name) override;
    void onBytesDropped(std::size_t count) override;

    void beginStep();
    // The wait for quiet is single-shot: once it has run out none is armed,
    // and the host calls quietElapsed.
    void quietRanOut() { m_quietWait = QuietWait::None; }
    // The step's answers must form one answer the protocol knows for its
    // input: nothing, a control byte, a header reply or one chunk (write
    // session, from a receive event), the ACK of a count that waited for
    // quiet; never one for the host's own doing.
    void checkStepAnswers(bool writeMode, StepInput input) const;

    bool timerArmed() const { return m_timerArmed; }
    QuietWait quietWait() const { return m_quietWait; }
    // The waits the step started (setQuietWait with a wait), each afresh.
    int quietStarts() const { return m_quietStarts; }
    // Whether the step wrote an ACK, alone or as a string.
    bool wroteAck() const;
    // How often a file being sent was reported shrunk.
    int shrinkLines() const { return m_shrinkLines; }
    const std::vector<PortCall>& stepCalls() const { return m_calls; }
    // The count of each drop of held bytes in the step.
    const std::vector<long>& noiseDrops() const { return m_noiseDrops; }

private:
    void checkName(const std::string& name) const;

    std::vector<PortCall> m_calls;
    std::vector<long> m_noiseDrops;
    bool m_timerArmed = false;
    QuietWait m_quietWait = QuietWait::None;
    int m_quietStarts = 0;
    int m_shrinkLines = 0;
};

} // namespace norvane::fuzz
