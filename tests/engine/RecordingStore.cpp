/*
 * Passes each call on to the wrapped store. Calls that receive a file are noted first, and begin,
 * store and complete can then be made to fail, so a failed call appears in calls but does not
 * reach the files.
 */
#include "RecordingStore.h"

namespace norvane::test {

RecordingStore::RecordingStore(DataStore& files, const QByteArray& answered)
    : m_files(files)
    , m_answered(answered)
{
}

void RecordingStore::fail(const QString& call, int failures)
{
    // A new choice replaces the one before. Only calls of the chosen kind use up failures.
    m_failing = call;
    m_failures = failures;
}

void RecordingStore::note(const QString& call)
{
    // m_answered is a reference, so its size is read at the moment of the call: slot 1 with 512
    // bytes after 3 answered bytes gives "store 1 512 @3".
    calls << QStringLiteral("%1 @%2").arg(call).arg(m_answered.size());
}

void RecordingStore::failIfDue(const QString& call)
{
    if (m_failures == 0 || call != m_failing)
        return;
    --m_failures;
    throw DataFileError("Cannot write file \"" + call.toStdString() + "\". No space left on device");
}

void RecordingStore::beginFile(const std::string& name)
{
    note(QStringLiteral("begin %1").arg(QString::fromStdString(name)));
    failIfDue(QStringLiteral("begin"));
    m_files.beginFile(name);
}

void RecordingStore::storeSlot(int slot, const std::uint8_t* bytes, std::size_t count)
{
    note(QStringLiteral("store %1 %2").arg(slot).arg(count));
    failIfDue(QStringLiteral("store"));
    m_files.storeSlot(slot, bytes, count);
}

void RecordingStore::completeFile()
{
    note(QStringLiteral("complete"));
    failIfDue(QStringLiteral("complete"));
    m_files.completeFile();
}

void RecordingStore::abandonFile()
{
    note(QStringLiteral("abandon"));
    // Abandoning is noted but has no failure check, so choosing "abandon" in fail has no effect.
    m_files.abandonFile();
}

std::int64_t RecordingStore::stagedSize(const std::string& name) const
{
    return m_files.stagedSize(name);
}

std::int64_t RecordingStore::openForSending(const std::string& name)
{
    return m_files.openForSending(name);
}

std::size_t RecordingStore::readSlot(int slot, std::uint8_t* buffer, std::size_t count)
{
    return m_files.readSlot(slot, buffer, count);
}

void RecordingStore::closeSending()
{
    m_files.closeSending();
}

} // namespace norvane::test
