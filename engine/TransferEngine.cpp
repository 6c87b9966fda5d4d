#include "engine/TransferEngine.h"

#include "engine/DataFileName.h"
#include "engine/Disposition.h"
#include "engine/LengthField.h"

#include <cstring>

namespace norvane {

TransferEngine::TransferEngine(EngineLine& line, EngineEvents& events, DataStore& store)
    : m_line(line)
    , m_events(events)
    , m_store(store)
{
}

TransferEngine::TransferEngine(EngineHost& host, DataStore& store)
    : TransferEngine(static_cast<EngineLine&>(host), static_cast<EngineEvents&>(host), store)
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
        m_events.onBytesDropped(dropped);
        updateQuietWait(false);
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
    if (!m_writeMode && m_readState == ReadState::AwaitingHeader)
        m_events.onHeaderAwaited(m_accumulatedLength);

    try {
        const HeldBytes held = heldBytes();
        if (held.disposition == Disposition::Act)
            step(held.message);
    } catch (...) {
        updateQuietWait(false);
        throw;
    }
    updateQuietWait(!bytes.empty());
}

void TransferEngine::quietElapsed()
{
    const QuietWait elapsed = m_quietWait;
    m_quietWait = QuietWait::None;
    const HeldBytes held = heldBytes();
    // Only the wait that the bytes held ask for decides about them.
    if (elapsed != QuietWait::None && quietWaitOf(held.disposition) == elapsed) {
        try {
            switch (held.disposition) {
            case Disposition::Settle:
            case Disposition::LongQuiet:
                step(held.message);
                break;
            case Disposition::Noise:
            case Disposition::Stale:
                dropHeld();
                break;
            case Disposition::Keep:
            case Disposition::Act:
                break;
            }
        } catch (...) {
            updateQuietWait(false);
            throw;
        }
    }
    updateQuietWait(false);
}

void TransferEngine::dropHeld()
{
    const int dropped = m_accumulatedLength;
    m_accumulatedLength = 0;
    m_events.onBytesDropped(static_cast<std::size_t>(dropped));
}

void TransferEngine::returnToIdle()
{
    m_readState = ReadState::AwaitingWakeUp;
    m_writeState = WriteState::AwaitingWakeUp;
    m_accumulatedLength = 0;
    cancelTimers();
    declareIncomplete(false);
    m_store.abandonFile();
    m_store.closeSending();
    for (const std::string& name : m_incomplete)
        reportIncomplete(name);
    m_incomplete.clear();
}

void TransferEngine::lineLost()
{
    cancelTimers();
    declareIncomplete(true);
    m_store.abandonFile();
    m_store.closeSending();
}

void TransferEngine::cancelTimers()
{
    m_quietWait = QuietWait::None;
    m_line.setTimerArmed(false);
    m_line.setQuietWait(QuietWait::None);
}

HeldBytes TransferEngine::heldBytes() const
{
    const bool endsInCr = m_accumulatedLength == static_cast<int>(WakeUpLength) && m_accumulation[WakeUpLength - 1] == CR;
    if (m_writeMode)
        return matchHeld(m_writeState, m_accumulatedLength, endsInCr);
    return matchHeld(m_readState, m_accumulatedLength, m_expectedLength, endsInCr);
}

void TransferEngine::step(HeldMessage message)
{
    if (m_writeMode)
        writeStep(message);
    else
        readStep(message);
}

// The wait for quiet runs while the bytes held ask for one; restart starts
// it afresh because more bytes have just come.
void TransferEngine::updateQuietWait(bool restart)
{
    const QuietWait wanted = quietWaitOf(heldBytes().disposition);
    if (wanted == m_quietWait && !(restart && wanted != QuietWait::None))
        return;
    m_quietWait = wanted;
    m_line.setQuietWait(wanted);
}

std::string TransferEngine::nameFromHeader(int h) const
{
    return dataFileName(&m_accumulation[static_cast<std::size_t>(h) + 1]);
}


} // namespace norvane
