#pragma once

#include "engine/DataStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace norvane::test {

// Stands between the engine and the real data files of a folder: it notes
// every call, with how many bytes the engine had answered on the line by
// then, and makes a chosen call fail as a full disk or a failing sync does.
class RecordingStore : public DataStore {
public:
    // answered: the line as the host records it, for the order of calls.
    RecordingStore(DataStore& files, const QByteArray& answered);

    void beginFile(const std::string& name) override;
    void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) override;
    void completeFile() override;
    void abandonFile() override;
    std::int64_t stagedSize(const std::string& name) const override;
    std::int64_t openForSending(const std::string& name) override;
    std::size_t readSlot(int slot, std::uint8_t* buffer, std::size_t count) override;
    void closeSending() override;

    // The next call of this kind ("begin", "store", "complete") fails, and
    // so does every one after it while failures is above 1.
    void fail(const QString& call, int failures = 1);

    // "begin NAME", "store SLOT COUNT", "complete", "abandon", each followed
    // by "@N": the bytes answered on the line before it.
    QStringList calls;

private:
    void note(const QString& call);
    void failIfDue(const QString& call);

    DataStore& m_files;
    const QByteArray& m_answered;
    QString m_failing;
    int m_failures = 0;
};

} // namespace norvane::test
