#include "session/history/GenerationInfo.h"

#include "platform/FileSystem.h"
#include "platform/HistoryError.h"

#include <algorithm>

namespace norvane::history {

namespace {

constexpr qint64 MaxInfoBytes = 4096;

const QString kReasonKey = QStringLiteral("reason=");
const QString kSequenceKey = QStringLiteral("sequence=");

QString beforeReadText()
{
    return QStringLiteral("przed odczytem");
}

QString beforeRestorePrefix()
{
    return QStringLiteral("przed przywróceniem kopii ");
}

void parseReason(const QString& text, GenerationInfo* info)
{
    if (!text.startsWith(beforeRestorePrefix()))
        return;
    const QString restored = text.mid(beforeRestorePrefix().size());
    const GenerationStamp stamp = GenerationStamp::fromName(restored);
    if (stamp.isNull() || stamp.name() != restored)
        return;
    info->reason = GenerationReason::BeforeRestore;
    info->restoredStamp = restored;
}

} // namespace

QString GenerationInfo::reasonText() const
{
    return reason == GenerationReason::BeforeRestore ? beforeRestorePrefix() + restoredStamp : beforeReadText();
}

QString generationInfoFileName()
{
    return QStringLiteral("GENERATION");
}

GenerationInfo readGenerationInfo(const QString& generationFolder)
{
    GenerationInfo info;
    const QString path = generationFolder + QLatin1Char('/') + generationInfoFileName();
    QByteArray bytes;
    try {
        if (entryKind(path) != EntryKind::File)
            return info;
        bytes = readSmallFile(path, MaxInfoBytes);
    } catch (const HistoryError&) {
        return info;
    }
    for (const QString& rawLine : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(kReasonKey)) {
            parseReason(line.mid(kReasonKey.size()), &info);
        } else if (line.startsWith(kSequenceKey)) {
            bool ok = false;
            const quint64 sequence = line.mid(kSequenceKey.size()).toULongLong(&ok);
            info.sequence = ok ? sequence : 0;
        }
    }
    return info;
}

void recordGeneration(const QString& historyFolder, const GenerationStamp& stamp, const QString& restoredStamp,
                      QStringList* warnings)
{
    GenerationInfo info;
    if (!restoredStamp.isEmpty()) {
        info.reason = GenerationReason::BeforeRestore;
        info.restoredStamp = restoredStamp;
    }
    GenerationStamp newest;
    quint64 highest = 0;
    for (const FolderEntry& entry : listFolder(historyFolder)) {
        const GenerationStamp other = GenerationStamp::fromName(entry.name);
        if (entry.kind != EntryKind::Folder || other.isNull() || other.name() != entry.name)
            continue;
        if (other.name() == stamp.name())
            continue;
        highest = std::max(highest, readGenerationInfo(historyFolder + QLatin1Char('/') + entry.name).sequence);
        if (newest.isNull() || newest < other)
            newest = other;
    }
    info.sequence = highest + 1;
    const QByteArray text = (kReasonKey + info.reasonText() + QLatin1Char('\n') + kSequenceKey
                             + QString::number(info.sequence) + QLatin1Char('\n'))
                                .toUtf8();
    writeNewFile(historyFolder + QLatin1Char('/') + stamp.name() + QLatin1Char('/') + generationInfoFileName(), text);
    if (!newest.isNull() && stamp < newest && warnings)
        *warnings << clockBehindLine(stamp, newest);
}

QString clockBehindLine(const GenerationStamp& made, const GenerationStamp& newest)
{
    return QStringLiteral("Zegar komputera się spóźnia: nowa kopia %1 ma datę wcześniejszą niż kopia %2. Kopie są "
                          "uporządkowane według kolejności wykonania, nie daty; sprawdź datę i godzinę komputera.")
        .arg(made.name(), newest.name());
}

} // namespace norvane::history
