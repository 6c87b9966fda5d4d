#include "session/history/History.h"

#include "session/history/GenerationInfo.h"
#include "session/history/HistoryError.h"
#include "session/history/PrunePlan.h"

#include "engine/DataStore.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace norvane::history {

namespace {

const QString kMeta = QStringLiteral(".norvane");
const QString kSums = QStringLiteral("SHA256SUMS");
// Sizes, times and inodes of the files the manifest lists, so that a file
// that did not change is not read again.
const QString kCache = QStringLiteral("hashcache");
constexpr qint64 MaxListBytes = 64 * 1024 * 1024;

QString partialSuffix()
{
    return QString::fromLatin1(PartialSuffix);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString spaceText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

void sortByName(QList<FolderEntry>& files)
{
    std::sort(files.begin(), files.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

HashList readList(const QString& path)
{
    HashList list;
    if (!parseHashList(readSmallFile(path, MaxListBytes), &list))
        throw HistoryError(QStringLiteral("%1 nie jest listą sum w formacie sha256sum").arg(native(path)));
    return list;
}

// True for a regular file, false for nothing; raises for anything else
// (a link is never followed).
bool fileThere(const QString& path)
{
    switch (entryKind(path)) {
    case EntryKind::Missing:
        return false;
    case EntryKind::File:
        return true;
    case EntryKind::Link:
        throw HistoryError(QStringLiteral("%1 jest dowiązaniem symbolicznym, a powinien być plikiem").arg(native(path)));
    default:
        throw HistoryError(QStringLiteral("%1 nie jest zwykłym plikiem").arg(native(path)));
    }
}

QString namesText(const QStringList& names)
{
    return names.isEmpty() ? QStringLiteral("żaden") : names.join(QStringLiteral(", "));
}

QString removalFailedLine(const QString& stampName, const QString& cause)
{
    return QStringLiteral("Nie usunięto kopii %1: %2").arg(stampName, cause);
}

// Its SHA256SUMS goes first, durably: a removal cut short at any point leaves
// a generation that no list takes for whole, and the next prune removes it.
void removeGenerationFolder(const QString& historyFolder, const QString& path)
{
    removeEntry(path + QLatin1Char('/') + kSums);
    syncFolder(path);
    removeFlatFolder(path);
    syncFolder(historyFolder);
}

struct Pruned {
    QStringList removed;
    // A status line for each generation that could not be removed.
    QStringList failures;
};

// Every removal is tried, whichever failed before it.
Pruned pruneGenerations(const History& history, int keep, const QStringList& spared)
{
    Pruned pruned;
    if (keep <= 0)
        return pruned;
    QList<Generation> list;
    try {
        list = history.generations();
    } catch (const HistoryError& failure) {
        pruned.failures << QStringLiteral("Nie usunięto starszych kopii: %1").arg(failure.text());
        return pruned;
    }
    for (const QString& name : generationsBeyondKeep(list, keep, spared)) {
        try {
            removeGenerationFolder(history.historyFolder(), history.generationPath(name));
            pruned.removed << name;
        } catch (const HistoryError& failure) {
            pruned.failures << removalFailedLine(name, failure.text());
        }
    }
    return pruned;
}

} // namespace

History::History(QString workingFolder)
    : m_folder(std::move(workingFolder))
    , m_link(systemLink)
{
}

QString History::pathOf(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

QString History::historyFolder() const
{
    return pathOf(kMeta + QStringLiteral("/history"));
}

QString History::manifestPath() const
{
    return pathOf(kMeta + QLatin1Char('/') + kSums);
}

QString History::cachePath() const
{
    return pathOf(kMeta + QLatin1Char('/') + kCache);
}

QString History::generationPath(const QString& stampName) const
{
    return historyFolder() + QLatin1Char('/') + stampName;
}

bool History::isDataFileName(const QString& name)
{
    // The engine builds upper-case names; where names compare without regard
    // to case, any case names that same file.
#ifdef Q_OS_WIN
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{8}\\.[0-9A-F]{2}$"),
                                            QRegularExpression::CaseInsensitiveOption);
#else
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-F]{8}\\.[0-9A-F]{2}$"));
#endif
    return pattern.match(name).hasMatch();
}

bool History::metaFolderPresent() const
{
    const QString meta = pathOf(kMeta);
    if (entryKind(meta) == EntryKind::Missing)
        return false;
    ensureFolder(meta);
    if (entryKind(historyFolder()) == EntryKind::Missing)
        return true;
    ensureFolder(historyFolder());
    return true;
}

void History::checkFolders() const
{
    ensureFolder(pathOf(kMeta));
    ensureFolder(historyFolder());
    fileThere(manifestPath());
    fileThere(cachePath());
}

QList<FolderEntry> History::dataFiles() const
{
    QList<FolderEntry> files;
    for (const FolderEntry& entry : listFolder(m_folder)) {
        if (entry.kind == EntryKind::File && isDataFileName(entry.name))
            files << entry;
    }
    sortByName(files);
    return files;
}

QStringList History::partialFiles() const
{
    QStringList names;
    for (const FolderEntry& entry : listFolder(m_folder)) {
        if (entry.kind == EntryKind::File && entry.name.endsWith(partialSuffix())
            && isDataFileName(entry.name.chopped(partialSuffix().size())))
            names << entry.name;
    }
    names.sort();
    return names;
}

QStringList History::removePartialFiles()
{
    const QStringList names = partialFiles();
    for (const QString& name : names)
        removeEntry(pathOf(name));
    return names;
}

Generation History::readGeneration(const GenerationStamp& stamp) const
{
    Generation generation;
    generation.stamp = stamp;
    generation.path = generationPath(stamp.name());
    const QString sumsPath = generation.path + QLatin1Char('/') + kSums;
    generation.complete = fileThere(sumsPath);
    if (generation.complete)
        generation.sums = readList(sumsPath);
    const GenerationInfo info = readGenerationInfo(generation.path);
    generation.reason = info.reason;
    generation.restoredStamp = info.restoredStamp;
    generation.sequence = info.sequence;
    for (const FolderEntry& entry : listFolder(generation.path)) {
        if (entry.kind == EntryKind::File && isDataFileName(entry.name)) {
            ++generation.fileCount;
            generation.totalBytes += entry.stat.size;
        }
    }
    return generation;
}

QList<Generation> History::generations() const
{
    const QString folder = historyFolder();
    if (!metaFolderPresent() || entryKind(folder) == EntryKind::Missing)
        return {};
    QList<Generation> list;
    for (const FolderEntry& entry : listFolder(folder)) {
        const GenerationStamp stamp = GenerationStamp::fromName(entry.name);
        if (entry.kind == EntryKind::Folder && !stamp.isNull())
            list << readGeneration(stamp);
    }
    // The clock may have been behind when one was made: the order of making
    // decides, the stamp only among those of an earlier version.
    std::sort(list.begin(), list.end(), [](const Generation& a, const Generation& b) {
        if (a.sequence != b.sequence)
            return a.sequence < b.sequence;
        return a.stamp < b.stamp;
    });
    return list;
}

bool History::findGeneration(const QString& stampName, Generation* generation) const
{
    const GenerationStamp stamp = GenerationStamp::fromName(stampName);
    if (stamp.isNull() || stamp.name() != stampName)
        return false;
    const QString path = generationPath(stampName);
    if (!metaFolderPresent() || entryKind(historyFolder()) == EntryKind::Missing)
        return false;
    if (entryKind(path) != EntryKind::Folder)
        return false;
    *generation = readGeneration(stamp);
    return true;
}

History::Cache History::loadCache() const
{
    Cache cache;
    if (!fileThere(cachePath()))
        return cache;
    for (const QByteArray& line : readSmallFile(cachePath(), MaxListBytes).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5)
            continue;
        CachedFile file;
        file.sha256 = fields[0];
        file.stat = FileStat{fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toULongLong()};
        cache.insert(QString::fromUtf8(fields[4]), file);
    }
    return cache;
}

void History::saveCache(const Cache& cache) const
{
    QByteArray text;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        text += it->sha256 + ' ' + QByteArray::number(it->stat.size) + ' ' + QByteArray::number(it->stat.mtimeNs) + ' '
                + QByteArray::number(it->stat.inode) + ' ' + it.key().toUtf8() + '\n';
    }
    replaceFile(cachePath(), text);
}

HashList History::sumsOf(const QList<FolderEntry>& files, const QHash<QString, ReceivedFile>& received, bool save) const
{
    const Cache old = loadCache();
    Cache fresh;
    HashList sums;
    for (const FolderEntry& file : files) {
        QByteArray sha;
        const auto hit = old.constFind(file.name);
        const auto got = received.constFind(file.name);
        if (got != received.cend() && got->size == file.stat.size)
            sha = got->sha256;
        else if (hit != old.cend() && hit->stat == file.stat)
            sha = hit->sha256;
        else
            sha = sha256File(pathOf(file.name));
        sums.insert(file.name, sha);
        fresh.insert(file.name, CachedFile{sha, file.stat});
    }
    if (save)
        saveCache(fresh);
    return sums;
}

HashList History::currentSums() const
{
    metaFolderPresent();
    return sumsOf(dataFiles(), {}, false);
}

void History::writeManifest(const HashList& sums) const
{
    fileThere(manifestPath());
    replaceFile(manifestPath(), formatHashList(sums));
    syncFolder(pathOf(kMeta));
}

bool History::link(const QString& from, const QString& to) const
{
    QString reason;
    return m_link(from, to, &reason);
}

KeptGeneration History::keepGeneration(const QDateTime& startUtc, const Progress& progress, const QString& restoredStamp)
{
    checkFolders();
    const QList<FolderEntry> files = dataFiles();
    if (files.isEmpty())
        return {};
    KeptGeneration kept;
    GenerationStamp stamp(startUtc, 1);
    while (!makeNewFolder(generationPath(stamp.name())))
        stamp = stamp.next();
    const QString folder = generationPath(stamp.name());

    try {
        const Cache old = loadCache();
        Cache fresh;
        HashList sums;
        bool linking = true;
        qint64 toCopy = 0;
        for (const FolderEntry& file : files)
            toCopy += file.stat.size;
        for (int i = 0; i < files.size(); ++i) {
            const FolderEntry& file = files[i];
            const QString from = pathOf(file.name);
            const QString to = folder + QLatin1Char('/') + file.name;
            QByteArray sha;
            if (linking && link(from, to)) {
                const auto hit = old.constFind(file.name);
                sha = hit != old.cend() && hit->stat == file.stat ? hit->sha256 : sha256File(to);
            } else {
                if (linking) {
                    linking = false;
                    const qint64 free = freeBytes(folder);
                    if (free < toCopy)
                        throw HistoryError(QStringLiteral("Za mało miejsca na kopię plików w %1: potrzeba %2, wolne %3")
                                               .arg(native(folder), spaceText(toCopy), spaceText(free)));
                }
                sha = copyFile(from, to);
            }
            toCopy -= file.stat.size;
            sums.insert(file.name, sha);
            fresh.insert(file.name, CachedFile{sha, file.stat});
            if (progress)
                progress(i + 1, int(files.size()));
        }
        recordGeneration(historyFolder(), stamp, restoredStamp, &kept.warnings);
        // The list comes last and in one step: a generation with it is whole.
        replaceFile(folder + QLatin1Char('/') + kSums, formatHashList(sums));
        syncFolder(folder);
        saveCache(fresh);
        kept.sums = sums;
    } catch (const HistoryError&) {
        try {
            removeFlatFolder(folder);
        } catch (const HistoryError&) {
            // The incomplete generation stays; the next prune removes it.
        }
        throw;
    }
    kept.stamp = stamp;
    return kept;
}

SessionEnd History::finishSession(const GenerationStamp& kept, const QHash<QString, ReceivedFile>& received, int keep)
{
    checkFolders();
    SessionEnd end;
    HashList sums;
    bool sumsKnown = false;
    try {
        sums = sumsOf(dataFiles(), received, true);
        sumsKnown = true;
        writeManifest(sums);
    } catch (const HistoryError& failure) {
        end.warnings << QStringLiteral("Nie zapisano listy sum plików: %1").arg(failure.text());
    }
    QStringList spared;
    if (!kept.isNull()) {
        spared << kept.name();
        Generation generation;
        if (findGeneration(kept.name(), &generation) && generation.complete) {
            // Files it cannot tell apart count as changed: the set is kept.
            bool changed = !sumsKnown;
            for (auto it = sums.cbegin(); it != sums.cend() && !changed; ++it)
                changed = generation.sums.value(it.key()) != it.value();
            if (!changed) {
                try {
                    removeGenerationFolder(historyFolder(), generation.path);
                    end.generationRemoved = true;
                } catch (const HistoryError& failure) {
                    end.warnings << removalFailedLine(kept.name(), failure.text());
                }
            } else {
                end.statusLine = QStringLiteral("Poprzednie pliki z danymi zachowano w %1").arg(native(generation.path));
            }
        }
    }
    const Pruned pruned = pruneGenerations(*this, keep, spared);
    end.pruned = pruned.removed;
    end.warnings << pruned.failures;
    return end;
}

QStringList History::prune(int keep, const QStringList& spared)
{
    const Pruned pruned = pruneGenerations(*this, keep, spared);
    if (!pruned.failures.isEmpty())
        throw HistoryError(pruned.failures.join(QLatin1Char(' ')));
    return pruned.removed;
}

void History::removeGeneration(const QString& stampName)
{
    Generation generation;
    if (!findGeneration(stampName, &generation))
        throw HistoryError(QStringLiteral("Nie ma kopii %1").arg(stampName), HistoryError::Kind::NotFound);
    removeGenerationFolder(historyFolder(), generation.path);
}

RestoreReport History::restore(const QString& stampName, const QDateTime& nowUtc, int keep, const Progress& progress,
                               const QStringList& names)
{
    Q_UNUSED(names);
    Generation generation;
    if (!findGeneration(stampName, &generation))
        throw HistoryError(QStringLiteral("Nie ma kopii %1").arg(stampName));
    const VerifyReport check = verifyGeneration(stampName);
    if (!check.matches())
        throw HistoryError(QStringLiteral("Kopia %1 nie zgadza się ze swoim plikiem SHA256SUMS; nie przywrócono jej").arg(stampName));
    checkFolders();

    RestoreReport report;
    const HashList current = currentSums();
    if (current != generation.sums)
        report.kept = keepGeneration(nowUtc, {}, stampName).stamp;

    // What a restore that was cut short left under its temporary names.
    for (const FolderEntry& entry : listFolder(m_folder)) {
        if (entry.name.endsWith(restoreSuffix()) && isDataFileName(entry.name.chopped(restoreSuffix().size())))
            removeEntry(pathOf(entry.name));
    }

    QStringList toRemove;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!generation.sums.contains(it.key()))
            toRemove << it.key();
    }
    QStringList toPut;
    for (auto it = generation.sums.cbegin(); it != generation.sums.cend(); ++it) {
        if (current.value(it.key()) == it.value())
            report.unchanged << it.key();
        else
            toPut << it.key();
    }
    const int total = int(toPut.size() + toRemove.size());
    bool linking = true;
    QString temporary;
    try {
        for (const QString& name : toPut) {
            const QString from = generation.path + QLatin1Char('/') + name;
            const QString to = pathOf(name);
            temporary = to + restoreSuffix();
            if (!linking || !link(from, temporary)) {
                if (linking) {
                    linking = false;
                    qint64 needed = 0;
                    for (const QString& other : toPut) {
                        FileStat stat;
                        entryKind(generation.path + QLatin1Char('/') + other, &stat);
                        needed += stat.size;
                    }
                    const qint64 free = freeBytes(m_folder);
                    if (free < needed)
                        throw HistoryError(QStringLiteral("Za mało miejsca w %1: potrzeba %2, wolne %3")
                                               .arg(native(m_folder), spaceText(needed), spaceText(free)));
                }
                if (copyFile(from, temporary) != generation.sums.value(name))
                    throw HistoryError(QStringLiteral("%1 zmienił się w trakcie kopiowania").arg(native(from)));
            }
            renameEntry(temporary, to);
            temporary.clear();
            report.replaced << name;
            if (progress)
                progress(int(report.replaced.size()), total);
        }
        for (const QString& name : toRemove) {
            removeEntry(pathOf(name));
            report.removed << name;
            if (progress)
                progress(int(report.replaced.size() + report.removed.size()), total);
        }
        syncFolder(m_folder);
    } catch (const HistoryError& failure) {
        if (!temporary.isEmpty())
            removeEntry(temporary);
        QStringList asBefore;
        for (const QString& name : toPut + toRemove) {
            if (!report.replaced.contains(name) && !report.removed.contains(name))
                asBefore << name;
        }
        throw HistoryError(QStringLiteral("Przywracanie kopii %1 przerwane: %2. Jak w kopii: %3. Jak przed przywracaniem: %4.")
                               .arg(stampName, failure.text(), namesText(report.unchanged + report.replaced + report.removed),
                                    namesText(asBefore)));
    }
    writeManifest(generation.sums);
    sumsOf(dataFiles(), {}, true);
    QStringList spared{stampName};
    if (!report.kept.isNull())
        spared << report.kept.name();
    report.pruned = prune(keep, spared);
    return report;
}

VerifyReport History::compare(const QString& folder, const QString& listPath) const
{
    VerifyReport report;
    if (!fileThere(listPath))
        return report;
    report.listFound = true;
    const HashList list = readList(listPath);
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        if (entryKind(path) != EntryKind::File)
            report.missing << it.key();
        else if (sha256File(path) != it.value())
            report.changed << it.key();
    }
    for (const FolderEntry& entry : listFolder(folder)) {
        if (entry.kind == EntryKind::File && isDataFileName(entry.name) && !list.contains(entry.name))
            report.added << entry.name;
    }
    report.added.sort();
    return report;
}

VerifyReport History::verifyFolder() const
{
    VerifyReport report = metaFolderPresent() ? compare(m_folder, manifestPath()) : VerifyReport{};
    report.partial = partialFiles();
    return report;
}

VerifyReport History::verifyGeneration(const QString& stampName) const
{
    Generation generation;
    if (!findGeneration(stampName, &generation))
        return {};
    return compare(generation.path, generation.path + QLatin1Char('/') + kSums);
}

QString Generation::reasonText() const
{
    return GenerationInfo{reason, restoredStamp, sequence}.reasonText();
}

QList<FileDifference> History::differences(const QString& stampName, bool withUnchanged) const
{
    Q_UNUSED(stampName);
    Q_UNUSED(withUnchanged);
    return {};
}

int differingFiles(const HashList& a, const HashList& b)
{
    int count = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        count += b.value(it.key()) != it.value() ? 1 : 0;
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        count += a.contains(it.key()) ? 0 : 1;
    return count;
}

} // namespace norvane::history
