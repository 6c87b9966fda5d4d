/*
 * Passes each call on to the inner store and hashes received files from the same bytes. One slot
 * is held back in m_pending until another slot or completeFile() follows, and hashPending() then
 * feeds it to the digest. One file is handled at a time: beginFile() resets the state that
 * storeSlot() and completeFile() work on.
 */
#include "session/history/HashingDataStore.h"

namespace norvane::history {

namespace {

constexpr qint64 SlotSize = 512;

} // namespace

HashingDataStore::HashingDataStore(DataStore& inner)
    : m_inner(inner)
{
}

void HashingDataStore::beginFile(const std::string& name)
{
    m_inner.beginFile(name);
    m_current = QString::fromStdString(name);
    m_hash.reset();
    m_hashedEnd = 0;
    m_pendingSlot = -1;
    m_pending.clear();
    m_inOrder = true;
}

void HashingDataStore::storeSlot(int slot, const std::uint8_t* bytes, std::size_t count)
{
    m_inner.storeSlot(slot, bytes, count);
    // The same slot again just replaces the held bytes, so a repeated write is hashed once.
    if (slot != m_pendingSlot) {
        if (slot < m_pendingSlot)
            m_inOrder = false;
        hashPending();
        m_pendingSlot = slot;
    }
    m_pending = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(count));
}

void HashingDataStore::completeFile()
{
    m_inner.completeFile();
    hashPending();
    // A file received out of order also drops the sum of an earlier copy under its name, which
    // would describe other bytes.
    if (m_inOrder)
        m_received.insert(m_current, ReceivedFile{m_hash.result().toHex(), m_hashedEnd});
    else
        m_received.remove(m_current);
    m_current.clear();
}

void HashingDataStore::abandonFile()
{
    m_inner.abandonFile();
    m_current.clear();
}

void HashingDataStore::hashPending()
{
    if (m_pendingSlot < 0 || !m_inOrder)
        return;
    const qint64 start = qint64(m_pendingSlot) * SlotSize;
    if (start < m_hashedEnd) {
        m_inOrder = false;
        return;
    }
    static const QByteArray zeros(SlotSize, '\0');
    // Slot 0 with 100 bytes, then slot 2: the digest stands at 100 and slot 2 starts at 1024, so
    // 924 zeros go in, as 512 and 412.
    for (qint64 gap = start - m_hashedEnd; gap > 0; gap -= SlotSize)
        m_hash.addData(QByteArrayView(zeros.constData(), qMin(gap, SlotSize)));
    m_hash.addData(m_pending);
    m_hashedEnd = start + m_pending.size();
    m_pendingSlot = -1;
    m_pending.clear();
}

std::int64_t HashingDataStore::stagedSize(const std::string& name) const
{
    return m_inner.stagedSize(name);
}

std::int64_t HashingDataStore::openForSending(const std::string& name)
{
    return m_inner.openForSending(name);
}

std::size_t HashingDataStore::readSlot(int slot, std::uint8_t* buffer, std::size_t count)
{
    return m_inner.readSlot(slot, buffer, count);
}

void HashingDataStore::closeSending()
{
    m_inner.closeSending();
}

} // namespace norvane::history
