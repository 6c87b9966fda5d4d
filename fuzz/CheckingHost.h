#pragma once

#include "engine/EngineHost.h"

#include <cstdint>
#include <string>
#include <vector>

namespace norvane::fuzz {

// One call of WriteByte or WriteString.
struct PortCall {
    bool isString;
    std::string bytes;
};

// Stands in for the main window and checks what the engine asks of it as it
// asks: log lines are UTF-8, the progress bar stays in its range, no answer
// is longer than a chunk. What one step wrote is kept for CheckStepAnswers.
class CheckingHost : public EngineHost {
public:
    explicit CheckingHost(std::string workingFolder);

    void WriteByte(std::uint8_t byte) override;
    void WriteString(const std::string& bytes) override;
    void AddLogLine(LogId log, const std::string& line, bool selectLast) override;
    void ClearLog(LogId log) override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    void SetTimerArmed(bool armed) override;
    void SetSettleArmed(bool armed) override;
    std::string WorkingFolder() const override;

    // What Reset does to the widgets: timer stopped, bar empty and hidden,
    // both logs cleared.
    void Reset();
    void BeginStep();
    // The step's answers must form one answer the protocol knows: nothing, a
    // control byte, a header reply (write session) or one chunk (write
    // session, from a receive event).
    void CheckStepAnswers(bool writeMode, bool fromTick) const;

    bool TimerArmed() const { return timerArmed_; }
    bool SettleArmed() const { return settleArmed_; }
    int ShrinkLines() const { return shrinkLines_; }
    const std::vector<PortCall>& StepCalls() const { return calls_; }

private:
    std::string workingFolder_;
    std::vector<PortCall> calls_;
    int progress_ = 0;
    bool timerArmed_ = false;
    bool settleArmed_ = false;
    int shrinkLines_ = 0;
};

} // namespace norvane::fuzz
