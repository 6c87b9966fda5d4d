#pragma once

#include "engine/DataStore.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QHash>
#include <QString>

namespace norvane::history {

// A received data file as its messages were stored.
struct ReceivedFile {
    QByteArray sha256; // lower-case hex
    qint64 size = 0;
};

// Stands between the engine and the store that writes the files, and hashes
// each received file as its slots go by, so that the manifest at the end of
// a read session is only written, never read back from the disk.
//
// A slot may be stored again after a failed write, so a slot is hashed only
// once the next one begins or the file completes; the bytes between the end
// of one slot and the start of a later one are zero, and the file ends where
// its last slot ends. A file whose slots do not come in that order has no
// hash here: the manifest then reads it from the disk.
class HashingDataStore : public DataStore {
public:
    explicit HashingDataStore(DataStore& inner);

    // The files completed since the start, by name; a name received twice
    // has its last copy's hash.
    const QHash<QString, ReceivedFile>& receivedFiles() const { return m_received; }
    // Forgets them, for the next session.
    void clearReceived() { m_received.clear(); }

    void beginFile(const std::string& name) override;
    void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) override;
    void completeFile() override;
    void abandonFile() override;
    std::int64_t stagedSize(const std::string& name) const override;
    std::int64_t openForSending(const std::string& name) override;
    std::size_t readSlot(int slot, std::uint8_t* buffer, std::size_t count) override;
    void closeSending() override;

private:
    void hashPending();

    DataStore& m_inner;
    QString m_current;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    // Bytes hashed so far: the file up to this offset.
    qint64 m_hashedEnd = 0;
    int m_pendingSlot = -1;
    QByteArray m_pending;
    bool m_inOrder = true;
    QHash<QString, ReceivedFile> m_received;
};

} // namespace norvane::history
