#include "engine/TransferEngine.h"

#include "engine/DataFileName.h"
#include "engine/Disposition.h"
#include "engine/LengthField.h"
#include "engine/Progress.h"

#include <cstring>

namespace norvane {

TransferEngine::TransferEngine(EngineLine& line, EngineDisplay& display, EngineRecord* record)
    : m_line(line)
    , m_display(display)
    , m_record(record)
{
}

TransferEngine::TransferEngine(EngineHost& host)
    : TransferEngine(host, host)
{
}

void TransferEngine::processReceived(std::string_view bytes)
{
    if (m_accumulatedLength == 0)
        m_expectedLengthKnown = false;

    // Bytes that no state takes can keep coming; rather than overrun the
    // accumulation, drop it whole and say so.
    if (static_cast<std::size_t>(m_accumulatedLength) + bytes.size() > RxBufferSize) {
        const std::size_t dropped = static_cast<std::size_t>(m_accumulatedLength) + bytes.size();
        m_accumulatedLength = 0;
        log(LogId::Status, "Odrzucono nieoczekiwane dane: " + std::to_string(dropped) + " B");
        updateSettle(false);
        return;
    }

    // An empty view may carry no buffer at all.
    if (!bytes.empty())
        std::memcpy(m_accumulation.data() + m_accumulatedLength, bytes.data(), bytes.size());
    m_accumulatedLength += static_cast<int>(bytes.size());

    if (m_accumulatedLength > 2 && !m_expectedLengthKnown) {
        m_expectedLengthKnown = true;
        m_expectedLength = decodeLength(m_accumulation[1], m_accumulation[2]);
    }

    // While a read session waits for a file header, every delivery shows the
    // count held in the record log.
    if (!m_writeMode && m_sessionState == 1)
        m_display.addLogLine(LogId::Record, std::to_string(m_accumulatedLength), false);

    if (heldDisposition() == Disposition::Act)
        step();
    updateSettle(!bytes.empty());
}

void TransferEngine::settleElapsed()
{
    m_settleArmed = false;
    switch (heldDisposition()) {
    case Disposition::Settle:
        step();
        break;
    case Disposition::Noise: {
        const int dropped = m_accumulatedLength;
        m_accumulatedLength = 0;
        log(LogId::Status, "Odrzucono nieoczekiwane dane: " + std::to_string(dropped) + " B");
        break;
    }
    case Disposition::Keep:
    case Disposition::Act:
        break;
    }
    updateSettle(false);
}

void TransferEngine::returnToIdle()
{
    m_sessionState = 0;
    m_accumulatedLength = 0;
    cancelTimers();
    declareIncomplete(false);
    for (const std::string& name : m_incomplete)
        log(LogId::Status, incompleteFileLine(name));
    m_incomplete.clear();
}

void TransferEngine::lineLost()
{
    cancelTimers();
    declareIncomplete(true);
}

void TransferEngine::cancelTimers()
{
    m_settleArmed = false;
    m_line.setTimerArmed(false);
    m_line.setSettleArmed(false);
}

Disposition TransferEngine::heldDisposition() const
{
    const bool endsInCr = m_accumulatedLength == static_cast<int>(WakeUpLength) && m_accumulation[WakeUpLength - 1] == CR;
    return dispositionOf(m_writeMode, m_sessionState, m_accumulatedLength, m_expectedLength, endsInCr);
}

void TransferEngine::step()
{
    if (m_writeMode)
        writeStep();
    else
        readStep();
}

// The settle wait runs while the bytes held wait for quiet; restart starts it
// afresh because more bytes have just come.
void TransferEngine::updateSettle(bool restart)
{
    const Disposition held = heldDisposition();
    const bool waiting = held == Disposition::Settle || held == Disposition::Noise;
    if (waiting && (restart || !m_settleArmed)) {
        m_settleArmed = true;
        m_line.setSettleArmed(true);
    } else if (!waiting && m_settleArmed) {
        m_settleArmed = false;
        m_line.setSettleArmed(false);
    }
}

std::string TransferEngine::nameFromHeader(int h) const
{
    return dataFileName(&m_accumulation[static_cast<std::size_t>(h) + 1]);
}

void TransferEngine::stepProgress()
{
    m_display.setProgressPosition(nextProgress(m_display.progressPosition()));
}

void TransferEngine::log(LogId log, const std::string& line)
{
    m_display.addLogLine(log, line, true);
}

} // namespace norvane
