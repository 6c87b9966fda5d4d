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
    Settle,   // the settle wait ran out
    Host,     // the host's own doing (Reset, a lost line, changed files)
};

// Stands in for the main window and checks what the engine asks of it as it
// asks: log lines are UTF-8, the progress bar stays in its range, no answer
// is longer than a chunk. What one step wrote is kept for checkStepAnswers,
// the counts its noise lines gave for noiseDrops.
class CheckingHost : public EngineHost {
public:
    explicit CheckingHost(std::string workingFolder);

    void writeByte(std::uint8_t byte) override;
    void writeString(const std::string& bytes) override;
    void addLogLine(LogId log, const std::string& line, bool selectLast) override;
    void clearLog(LogId log) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    void setProgressVisible(bool visible) override;
    void setTimerArmed(bool armed) override;
    void setSettleArmed(bool armed) override;
    std::string workingFolder() const override;

    // What Reset does to the widgets: bar empty and hidden, both logs
    // cleared. The timers are the engine's to disarm.
    void reset();
    void beginStep();
    // The settle wait is single-shot: once it has run out it is no longer
    // armed, and the host calls settleElapsed.
    void settleRanOut() { m_settleArmed = false; }
    // The step's answers must form one answer the protocol knows for its
    // input: nothing, a control byte, a header reply or one chunk (write
    // session, from a receive event), the ACK of a count that waited for the
    // settle time; never one for the host's own doing.
    void checkStepAnswers(bool writeMode, StepInput input) const;

    bool timerArmed() const { return m_timerArmed; }
    bool settleArmed() const { return m_settleArmed; }
    int shrinkLines() const { return m_shrinkLines; }
    const std::vector<PortCall>& stepCalls() const { return m_calls; }
    // N of each "Odrzucono nieoczekiwane dane: N B" line of the step.
    const std::vector<long>& noiseDrops() const { return m_noiseDrops; }

private:
    std::string m_workingFolder;
    std::vector<PortCall> m_calls;
    std::vector<long> m_noiseDrops;
    int m_progress = 0;
    bool m_timerArmed = false;
    bool m_settleArmed = false;
    int m_shrinkLines = 0;
};

} // namespace norvane::fuzz
