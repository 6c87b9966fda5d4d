#include "engine/TransferEngine.h"

#include "engine/DataFileName.h"
#include "engine/Disposition.h"
#include "engine/LengthField.h"
#include "engine/Progress.h"

#include <cstring>

namespace norvane {

TransferEngine::TransferEngine(EngineLine& line, EngineDisplay& display, EngineRecord* record)
    : line_(line)
    , display_(display)
    , record_(record)
{
}

TransferEngine::TransferEngine(EngineHost& host)
    : TransferEngine(host, host)
{
}

void TransferEngine::ProcessReceived(std::string_view bytes)
{
    if (RxLength == 0)
        ExpectedLengthKnown = false;

    // Bytes that no state takes can keep coming; rather than overrun the
    // accumulation, drop it whole and say so.
    if (static_cast<std::size_t>(RxLength) + bytes.size() > RxBufferSize) {
        const std::size_t dropped = static_cast<std::size_t>(RxLength) + bytes.size();
        RxLength = 0;
        Log(LogId::Status, "Odrzucono nieoczekiwane dane: " + std::to_string(dropped) + " B");
        UpdateSettle(false);
        return;
    }

    // An empty view may carry no buffer at all.
    if (!bytes.empty())
        std::memcpy(RxBuffer.data() + RxLength, bytes.data(), bytes.size());
    RxLength += static_cast<int>(bytes.size());

    if (RxLength > 2 && !ExpectedLengthKnown) {
        ExpectedLengthKnown = true;
        ExpectedLength = DecodeLength(RxBuffer[1], RxBuffer[2]);
    }

    // While a read session waits for a file header, every delivery shows the
    // count held in the record log.
    if (!WriteMode && SessionState == 1)
        display_.AddLogLine(LogId::Record, std::to_string(RxLength), false);

    if (HeldDisposition() == Disposition::Act)
        Step();
    UpdateSettle(!bytes.empty());
}

void TransferEngine::SettleElapsed()
{
    settleArmed_ = false;
    switch (HeldDisposition()) {
    case Disposition::Settle:
        Step();
        break;
    case Disposition::Noise: {
        const int dropped = RxLength;
        RxLength = 0;
        Log(LogId::Status, "Odrzucono nieoczekiwane dane: " + std::to_string(dropped) + " B");
        break;
    }
    case Disposition::Keep:
    case Disposition::Act:
        break;
    }
    UpdateSettle(false);
}

void TransferEngine::ReturnToIdle()
{
    SessionState = 0;
    RxLength = 0;
    CancelTimers();
    DeclareIncomplete(false);
    for (const std::string& name : incomplete_)
        Log(LogId::Status, IncompleteFileLine(name));
    incomplete_.clear();
}

void TransferEngine::LineLost()
{
    CancelTimers();
    DeclareIncomplete(true);
}

void TransferEngine::CancelTimers()
{
    settleArmed_ = false;
    line_.SetTimerArmed(false);
    line_.SetSettleArmed(false);
}

Disposition TransferEngine::HeldDisposition() const
{
    const bool endsInCr = RxLength == static_cast<int>(WakeUpLength) && RxBuffer[WakeUpLength - 1] == CR;
    return DispositionOf(WriteMode, SessionState, RxLength, ExpectedLength, endsInCr);
}

void TransferEngine::Step()
{
    if (WriteMode)
        WriteStep();
    else
        ReadStep();
}

// The settle wait runs while the bytes held wait for quiet; restart starts it
// afresh because more bytes have just come.
void TransferEngine::UpdateSettle(bool restart)
{
    const Disposition held = HeldDisposition();
    const bool waiting = held == Disposition::Settle || held == Disposition::Noise;
    if (waiting && (restart || !settleArmed_)) {
        settleArmed_ = true;
        line_.SetSettleArmed(true);
    } else if (!waiting && settleArmed_) {
        settleArmed_ = false;
        line_.SetSettleArmed(false);
    }
}

std::string TransferEngine::NameFromHeader(int h) const
{
    return DataFileName(&RxBuffer[static_cast<std::size_t>(h) + 1]);
}

void TransferEngine::StepProgress()
{
    display_.SetProgressPosition(NextProgress(display_.ProgressPosition()));
}

void TransferEngine::Log(LogId log, const std::string& line)
{
    display_.AddLogLine(log, line, true);
}

} // namespace norvane
