#include "engine/TransferEngine.h"

#include "engine/Disposition.h"
#include "engine/LengthField.h"

#include <cstring>

namespace norvane {

TransferEngine::TransferEngine(EngineLine& line, EngineEvents& events, DataStore& store)
    : m_line(line)
    , m_events(events)
    , m_store(store)
    , m_read(line, events, store, m_accumulation)
    , m_write(line, events, store, m_accumulation)
{
}

TransferEngine::TransferEngine(EngineHost& host, DataStore& store)
    : TransferEngine(static_cast<EngineLine&>(host), static_cast<EngineEvents&>(host), store)
{
}

void TransferEngine::processReceived(std::string_view bytes)
{
    if (m_accumulation.length == 0)
        m_accumulation.expectedLengthKnown = false;

    // Bytes that no state takes can keep coming; rather than overrun the
    // accumulation, drop it whole and say so.
    if (static_cast<std::size_t>(m_accumulation.length) + bytes.size() > RxBufferSize) {
        const std::size_t dropped = static_cast<std::size_t>(m_accumulation.length) + bytes.size();
        m_accumulation.length = 0;
        m_events.onBytesDropped(dropped);
        updateQuietWait(false);
        return;
    }

    // An empty view may carry no buffer at all.
    if (!bytes.empty())
        std::memcpy(m_accumulation.bytes.data() + m_accumulation.length, bytes.data(), bytes.size());
    m_accumulation.length += static_cast<int>(bytes.size());

    if (m_accumulation.length > 2 && !m_accumulation.expectedLengthKnown) {
        m_accumulation.expectedLengthKnown = true;
        m_accumulation.expectedLength = decodeLength(m_accumulation.bytes[1], m_accumulation.bytes[2]);
    }

    // While a read session waits for a file header, every delivery shows the
    // count held in the record log.
    if (!m_writeMode && m_read.state() == ReadState::AwaitingHeader)
        m_events.onHeaderAwaited(m_accumulation.length);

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
    const int dropped = m_accumulation.length;
    m_accumulation.length = 0;
    m_events.onBytesDropped(static_cast<std::size_t>(dropped));
}

void TransferEngine::returnToIdle()
{
    m_read.resetState();
    m_write.resetState();
    m_accumulation.length = 0;
    cancelTimers();
    m_read.declareIncomplete(false);
    m_store.abandonFile();
    m_store.closeSending();
    m_read.reportIncompleteFiles();
}

void TransferEngine::lineLost()
{
    cancelTimers();
    m_read.declareIncomplete(true);
    m_store.abandonFile();
    m_store.closeSending();
}

void TransferEngine::cancelTimers()
{
    // Set directly, not through updateQuietWait, because the bytes still held could ask for a new
    // wait.
    m_quietWait = QuietWait::None;
    m_line.setTimerArmed(false);
    m_line.setQuietWait(QuietWait::None);
}

HeldBytes TransferEngine::heldBytes() const
{
    const bool endsInCr = m_accumulation.length == static_cast<int>(WakeUpLength) && m_accumulation.bytes[WakeUpLength - 1] == CR;
    if (m_writeMode)
        return matchHeld(m_write.state(), m_accumulation.length, endsInCr);
    return matchHeld(m_read.state(), m_accumulation.length, m_accumulation.expectedLength, endsInCr);
}

void TransferEngine::step(HeldMessage message)
{
    if (m_writeMode)
        m_write.step(message);
    else
        m_read.step(message);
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

// The read session's time-out is the read half's; emptying the
// accumulation before the device is asked again also ends any wait for quiet.
void TransferEngine::responseTimeoutElapsed()
{
    if (!m_read.countTimeoutTick()) {
        m_read.timeOut();
        return;
    }
    m_accumulation.length = 0;
    updateQuietWait(false);
    m_read.retryResponse();
}

} // namespace norvane
