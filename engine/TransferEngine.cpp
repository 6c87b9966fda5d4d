#include "engine/TransferEngine.h"

#include "engine/DataFileName.h"
#include "engine/LengthField.h"
#include "engine/Progress.h"

#include <cstring>

namespace norvane {

TransferEngine::TransferEngine(EngineHost& host)
    : host_(host)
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

    if (WriteMode)
        WriteStep();
    else
        ReadStep();
}

std::string TransferEngine::NameFromHeader(int h) const
{
    return DataFileName(&RxBuffer[static_cast<std::size_t>(h) + 1]);
}

void TransferEngine::StepProgress()
{
    host_.SetProgressPosition(NextProgress(host_.ProgressPosition()));
}

void TransferEngine::Log(LogId log, const std::string& line)
{
    host_.AddLogLine(log, line, true);
}

} // namespace norvane
