/*
 * Keeps copies of a folder's data files as generations under .norvane/history, and restores,
 * compares and prunes them. keepGeneration() belongs before a session replaces files,
 * finishSession() after it, with the stamp that the first returned. SHA256SUMS marks a whole
 * generation: it is written last and removed first. Cached sums, sums of received files and sums
 * made while copying spare reading files again. Errors travel as HistoryError; finishSession()
 * turns those of the manifest and of pruning into warnings, while restore() raises.
 */
#include "session/history/History.h"

#include "platform/HistoryError.h"
#include "session/history/FilePlacer.h"
#include "session/history/GenerationInfo.h"
#include "session/history/PrunePlan.h"

#include "engine/DataStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace norvane::history {

namespace {

const QString kMeta = QStringLiteral(".norvane");
const QString kSums = QStringLiteral("SHA256SUMS");
// Sizes, times and inodes of the files the manifest lists, so that a file
// that did not change is not read again: "SHA256 SIZE MTIME CTIME INODE NAME"
// a line, times in nanoseconds.
const QString kCache = QStringLiteral("hashcache");
constexpr int CacheFields = 6;
// 64 MiB, the limit handed to readSmallFile for sum lists and for the cache alike.
constexpr qint64 MaxListBytes = 64 * 1024 * 1024;

QString partialSuffix()
{
    return QString::fromLatin1(PartialSuffix);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void sortByName(QList<FolderEntry>& files)
{
    std::sort(files.begin(), files.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
}

// One malformed line refuses the whole list, so no caller works with a part of a generation's
// sums.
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
    // A keep of zero or less turns pruning off; it does not mean that every generation goes.
    if (keep <= 0)
        return pruned;
    QList<Generation> list;
    try {
        list = history.generationFolders();
    } catch (const HistoryError& failure) {
        // Without the list nothing can be chosen for removal, so this ends with one failure line
        // and an empty removed list.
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

// Nothing on the disk is touched here. m_link and m_clone are handed to each FilePlacer made
// below.
History::History(QString workingFolder)
    : m_folder(std::move(workingFolder))
    , m_link(systemLink)
    , m_clone(systemClone)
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

// Eight hex digits, a dot and two more: 0000000A.01 fits, 0000000A.1 and 0000000A.012 do not.
// dataFiles() goes by this test, so files with other names are not copied into a generation, and
// restore() does not remove them from the folder.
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

// Asks without making anything: ensureFolder is reached only for entries that exist. True says
// that the meta folder is there, with or without a history folder in it, so the callers that look
// for generations test historyFolder() as well.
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
    // fileThere is called for its exception alone: a missing manifest or cache is fine at this
    // point, a link or a folder in its place is not.
    fileThere(manifestPath());
    fileThere(cachePath());
}

// Links and folders are passed over even if their names fit. The order by name carries through to
// the order of copying and of progress in keepGeneration().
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
        // The suffix alone is not enough: what is left after cutting it off must be a data file
        // name, so other programs' files with the same ending are neither reported nor removed.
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

// Looks only at whether SHA256SUMS is there and at the generation's info. Sums, file count and
// bytes are left to readSums() and readFiles(), so ordering and pruning generations need not list
// the data files of each one.
Generation History::readGenerationFolder(const GenerationStamp& stamp) const
{
    Generation generation;
    generation.stamp = stamp;
    generation.path = generationPath(stamp.name());
    generation.complete = fileThere(generation.path + QLatin1Char('/') + kSums);
    const GenerationInfo info = readGenerationInfo(generation.path);
    generation.reason = info.reason;
    generation.restoredStamp = info.restoredStamp;
    generation.sequence = info.sequence;
    return generation;
}

// An incomplete generation has no list to read, and its sums stay empty.
void History::readSums(Generation* generation) const
{
    if (generation->complete)
        generation->sums = readList(generation->path + QLatin1Char('/') + kSums);
}

// Adds to fileCount and totalBytes without resetting them, so it must run once, on a record fresh
// from readGenerationFolder().
void History::readFiles(Generation* generation) const
{
    readSums(generation);
    for (const FolderEntry& entry : listFolder(generation->path)) {
        if (entry.kind == EntryKind::File && isDataFileName(entry.name)) {
            ++generation->fileCount;
            generation->totalBytes += entry.stat.size;
        }
    }
}

// Returns the oldest first; keepGeneration() walks the result backwards to find the newest
// complete one. Entries whose names are no stamps are ignored, and so are files or links that
// carry a stamp's name.
QList<Generation> History::generationFolders() const
{
    const QString folder = historyFolder();
    if (!metaFolderPresent() || entryKind(folder) == EntryKind::Missing)
        return {};
    QList<Generation> list;
    for (const FolderEntry& entry : listFolder(folder)) {
        const GenerationStamp stamp = GenerationStamp::fromName(entry.name);
        if (entry.kind == EntryKind::Folder && !stamp.isNull())
            list << readGenerationFolder(stamp);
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

QList<Generation> History::generations() const
{
    QList<Generation> list = generationFolders();
    for (Generation& generation : list)
        readFiles(&generation);
    return list;
}

bool History::findGenerationFolder(const QString& stampName, Generation* generation) const
{
    const GenerationStamp stamp = GenerationStamp::fromName(stampName);
    // The name must come back from the stamp unchanged, since stampName itself becomes the path
    // below, and removeGeneration() deletes the folder found there.
    if (stamp.isNull() || stamp.name() != stampName)
        return false;
    const QString path = generationPath(stampName);
    if (!metaFolderPresent() || entryKind(historyFolder()) == EntryKind::Missing)
        return false;
    // A file or a link under a stamp's name counts as no generation.
    if (entryKind(path) != EntryKind::Folder)
        return false;
    *generation = readGenerationFolder(stamp);
    return true;
}

bool History::findGeneration(const QString& stampName, Generation* generation) const
{
    if (!findGenerationFolder(stampName, generation))
        return false;
    readFiles(generation);
    return true;
}

// A missing cache gives an empty map, and a line that does not parse is left out; the price of
// either is that the files concerned are hashed again.
History::Cache History::loadCache() const
{
    Cache cache;
    if (!fileThere(cachePath()))
        return cache;
    const QByteArray text = readSmallFile(cachePath(), MaxListBytes);
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView rest(text.constData() + at, end - at);
        at = end + 1;
        // A line of another form (one without the change time, as an earlier
        // version wrote them) is no hit: its file is read again.
        QByteArrayView fields[CacheFields];
        int count = 0;
        // Five cuts at spaces leave the name in rest. A line of five fields has four spaces, so
        // the loop stops at count 4 and the line is skipped. A space too many ends up in rest and
        // skips the line as well.
        for (; count < CacheFields - 1; ++count) {
            const qsizetype space = rest.indexOf(' ');
            if (space < 0)
                break;
            fields[count] = rest.first(space);
            rest = rest.sliced(space + 1);
        }
        if (count != CacheFields - 1 || rest.isEmpty() || rest.contains(' '))
            continue;
        fields[count] = rest;
        CachedFile file;
        file.sha256 = fields[0].toByteArray();
        file.stat.size = fields[1].toLongLong();
        file.stat.mtimeNs = fields[2].toLongLong();
        file.stat.ctimeNs = fields[3].toLongLong();
        file.stat.inode = fields[4].toULongLong();
        cache.insert(QString::fromUtf8(fields[5]), file);
    }
    return cache;
}

// Writes the fields in the order in which loadCache() cuts them, so a change to one needs the same
// change in the other. The file is replaced as a whole: names that are not in cache drop out of
// it.
void History::saveCache(const Cache& cache) const
{
    QByteArray text;
    text.reserve(cache.size() * 128);
    QByteArray number;
    const auto appendNumber = [&text, &number](auto value) {
        text += number.setNum(value);
        text += ' ';
    };
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        text += it->sha256;
        text += ' ';
        appendNumber(it->stat.size);
        appendNumber(it->stat.mtimeNs);
        appendNumber(it->stat.ctimeNs);
        appendNumber(it->stat.inode);
        text += it.key().toUtf8();
        text += '\n';
    }
    replaceFile(cachePath(), text);
}

// Takes each file's sum from the cheapest source that fits: the session's own hash, then the
// cache, then a read of the file. fresh is built from files alone, so with save the entries of
// vanished files leave the cache. Without save the disk is only read.
HashList History::sumsOf(const QList<FolderEntry>& files, const QHash<QString, ReceivedFile>& received, bool save) const
{
    const Cache old = loadCache();
    Cache fresh;
    HashList sums;
    for (const FolderEntry& file : files) {
        QByteArray sha;
        const auto hit = old.constFind(file.name);
        const auto got = received.constFind(file.name);
        // The size ties the session's hash to what is on the disk now: if 4096 bytes were received
        // and the file has 4608, the hash is passed over and the next source is tried.
        if (got != received.cend() && got->size == file.stat.size)
            sha = got->sha256;
        else if (hit != old.cend() && file.stat.unchangedSince(hit->stat))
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
    // Called for its checks on the folders that hold the cache; the answer is not needed.
    metaFolderPresent();
    return sumsOf(dataFiles(), {}, false);
}

void History::writeManifest(const HashList& sums) const
{
    // Raises for a link or a folder in the manifest's place before anything is written.
    fileThere(manifestPath());
    replaceFile(manifestPath(), formatHashList(sums));
    syncFolder(pathOf(kMeta));
}

void History::removeRestoreLeftovers() const
{
    // What a restore or a separation cut short left under its temporary names.
    for (const FolderEntry& entry : listFolder(m_folder)) {
        if (entry.name.endsWith(restoreSuffix()) && isDataFileName(entry.name.chopped(restoreSuffix().size())))
            removeEntry(pathOf(entry.name));
    }
}

// Gives each folder file that shares its inode with a generation an inode of its own, because a
// write in place would change the generation too. The copies are all made and synced before the
// first rename, so a failure while copying leaves the folder's files as they were. Returns lines
// for the status log, or none when nothing was shared.
QStringList History::separateFromGenerations()
{
    // A file of the folder's own has one link; only the others can be in a
    // generation.
    QHash<quint64, FolderEntry> linked;
    for (const FolderEntry& file : dataFiles()) {
        if (file.stat.links > 1)
            linked.insert(file.stat.inode, file);
    }
    if (linked.isEmpty())
        return {};
    QMap<QString, FolderEntry> shared;
    QMap<QString, Generation> holders;
    QHash<QString, QStringList> heldBy;
    // generations() and not generationFolders(), because the sums it reads are needed below to
    // check what the shared files hold.
    for (const Generation& generation : generations()) {
        for (const FolderEntry& entry : listFolder(generation.path)) {
            const auto file = linked.constFind(entry.stat.inode);
            // The inode number is just the key for the lookup; isSameFileAs decides whether both
            // names lead to one file.
            if (entry.kind != EntryKind::File || file == linked.cend() || !file->stat.isSameFileAs(entry.stat))
                continue;
            shared.insert(file->name, *file);
            holders.insert(generation.stamp.name(), generation);
            heldBy[file->name] << generation.stamp.name();
        }
    }
    if (shared.isEmpty())
        return {};
    const QString stamps = holders.keys().join(QStringLiteral(", "));

    removeRestoreLeftovers();
    QList<FilePlacer::File> copies;
    for (const FolderEntry& file : std::as_const(shared)) {
        const QString path = pathOf(file.name);
        // The file's own permissions carry over. The empty last field gives no source for a link,
        // since a link would bring the sharing back.
        copies << FilePlacer::File{path, path + restoreSuffix(), file.stat.size, file.stat.permissions, {}};
    }
    FilePlacer placer(copies, false, m_link, m_clone);
    QMap<QString, QStringList> damaged;
    try {
        for (const FilePlacer::File& copy : std::as_const(copies)) {
            const FilePlacer::Placed placed = placer.placeNext();
            // A copy comes with the sum made on the way; after any other way of placing, the new
            // file is read.
            const QByteArray sha = placed.way == FilePlacer::Way::Copied ? placed.sha256 : sha256File(copy.to);
            const QString name = QFileInfo(copy.from).fileName();
            for (const QString& stamp : heldBy.value(name)) {
                // The new file has the bytes that the folder and the generation share, so a sum
                // other than the listed one means that the generation no longer agrees with its
                // own list.
                if (holders[stamp].sums.value(name) != sha)
                    damaged[stamp] << name;
            }
        }
        if (placer.unsynced())
            syncFileSystem(m_folder);
        // The rename changes what the folder's name leads to, not the shared file. If 0000000A.01
        // and its twin in a generation are both inode 7, the folder's name then leads to the new
        // inode and the generation keeps 7.
        for (const FilePlacer::File& copy : std::as_const(copies))
            renameEntry(copy.to, copy.from);
        syncFolder(m_folder);
    } catch (const HistoryError& failure) {
        for (const FilePlacer::File& copy : std::as_const(copies))
            removeEntry(copy.to);
        throw HistoryError(QStringLiteral("Kopie %1 nadal dzielą pliki z folderem roboczym %2: %3")
                               .arg(stamps, native(m_folder), failure.text()));
    }
    QStringList lines{QStringLiteral("Kopie %1, zapisane przez poprzednią wersję programu, dzieliły pliki z folderem "
                                     "roboczym %2; pliki folderu mają teraz własne kopie")
                          .arg(stamps, native(m_folder))};
    for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
        lines << QStringLiteral("Kopia %1 nie zgadza się ze swoim plikiem SHA256SUMS: %2 zmieniono w folderze roboczym, "
                                "gdy dzieliła z nim pliki")
                     .arg(it.key(), it.value().join(QStringLiteral(", ")));
    }
    return lines;
}

// Works in two passes: the first decides for each file whether the newest complete generation has
// the same bytes to link to, the second places the files and settles their sums. A folder without
// data files gives a null stamp and no generation. A HistoryError after the new folder is made
// leads to an attempt to remove it and is then passed on.
KeptGeneration History::keepGeneration(const QDateTime& startUtc, const Progress& progress, const QString& restoredStamp)
{
    checkFolders();
    KeptGeneration kept;
    // Comes before dataFiles(), because separating replaces files: the listing must have the
    // inodes and times that they have afterwards.
    kept.warnings = separateFromGenerations();
    const QList<FolderEntry> files = dataFiles();
    if (files.isEmpty())
        return kept;

    // The newest complete generation: files with its bytes are links to it.
    Generation previous;
    QHash<QString, FolderEntry> previousFiles;
    const QList<Generation> list = generationFolders();
    // From the newest back. Incomplete generations are passed over, as they have no sums to
    // compare with.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (it->complete) {
            previous = *it;
            readSums(&previous);
            for (const FolderEntry& entry : listFolder(previous.path)) {
                if (entry.kind == EntryKind::File)
                    previousFiles.insert(entry.name, entry);
            }
            break;
        }
    }

    GenerationStamp stamp(startUtc, 1);
    // If 20261225T162900Z is taken, the next try is 20261225T162900Z-2, then -3, until
    // makeNewFolder succeeds.
    while (!makeNewFolder(generationPath(stamp.name())))
        stamp = stamp.next();
    const QString folder = generationPath(stamp.name());

    try {
        // The new folder's entry, and those of the folders above it that the
        // lock or checkFolders() may just have made, are on the disk before
        // the session replaces a file.
        syncFolder(historyFolder());
        syncFolder(pathOf(kMeta));
        syncFolder(m_folder);

        const Cache old = loadCache();
        QList<FilePlacer::File> toPlace;
        QList<QByteArray> known;
        for (const FolderEntry& file : files) {
            const QString from = pathOf(file.name);
            QByteArray sha;
            const auto hit = old.constFind(file.name);
            // On a miss sha stays empty. The file is then read here only if a link comes into
            // question; otherwise its sum is found while placing.
            if (hit != old.cend() && file.stat.unchangedSince(hit->stat))
                sha = hit->sha256;
            QString linkFrom;
            const auto earlier = previousFiles.constFind(file.name);
            const auto earlierSum = previous.sums.constFind(file.name);
            // Equal sizes are asked for first, so that a file that must differ is not read for it.
            // An earlier file that is the folder's file itself is ruled out, because a link to it
            // would tie the new generation to the folder.
            if (earlier != previousFiles.cend() && earlierSum != previous.sums.cend() && earlier->stat.size == file.stat.size
                && !earlier->stat.isSameFileAs(file.stat)) {
                if (sha.isEmpty())
                    sha = sha256File(from);
                if (sha == *earlierSum)
                    linkFrom = previous.path + QLatin1Char('/') + file.name;
            }
            toPlace << FilePlacer::File{from, folder + QLatin1Char('/') + file.name, file.stat.size, 0444, linkFrom};
            // known, toPlace and files run in step: index i stands for the same file in all three.
            known << sha;
        }

        // The copies are synced together, before the list says that the
        // generation is whole.
        FilePlacer placer(toPlace, false, m_link, m_clone);
        Cache fresh;
        HashList sums;
        for (int i = 0; i < files.size(); ++i) {
            const FolderEntry& file = files[i];
            const FilePlacer::Placed placed = placer.placeNext();
            QByteArray sha = known[i];
            // A copy brings its own sum, which replaces a cached one. A link already has its sum
            // from the comparison above. That leaves a clone without a cached sum, and it is read
            // from its place in the generation.
            if (placed.way == FilePlacer::Way::Copied)
                sha = placed.sha256;
            else if (sha.isEmpty())
                sha = sha256File(toPlace[i].to);
            // A link to a generation of an earlier version makes its file
            // read-only too.
            if (placed.way == FilePlacer::Way::Linked && previousFiles.value(file.name).stat.permissions != 0444)
                setPermissions(toPlace[i].to, 0444);
            sums.insert(file.name, sha);
            fresh.insert(file.name, CachedFile{sha, file.stat});
            if (progress)
                progress(i + 1, int(files.size()));
        }
        if (placer.unsynced())
            syncFileSystem(folder);
        recordGeneration(historyFolder(), stamp, restoredStamp, &kept.warnings);
        // The list comes last and in one step: a generation with it is whole.
        replaceFile(folder + QLatin1Char('/') + kSums, formatHashList(sums));
        syncFolder(folder);
        saveCache(fresh);
        kept.sums = sums;
    } catch (const HistoryError&) {
        try {
            removeGenerationFolder(historyFolder(), folder);
        } catch (const HistoryError&) {
            // The incomplete generation stays; the next prune removes it.
        }
        // Passes on the failure that stopped the work, not one from the removal just tried.
        throw;
    }
    // Set only here, after the list is written, so a stamp that is not null names a whole
    // generation.
    kept.stamp = stamp;
    return kept;
}

// Records what the session left in the folder, then drops the generation kept before it if no
// file's sum differs from it, and prunes. Failures of the sums, the manifest and the removals end
// up in warnings, so they do not hide that the session itself is over; checkFolders() still
// raises.
SessionEnd History::finishSession(const GenerationStamp& kept, const QHash<QString, ReceivedFile>& received, int keep)
{
    checkFolders();
    SessionEnd end;
    HashList sums;
    bool sumsKnown = false;
    try {
        sums = sumsOf(dataFiles(), received, true);
        // Set before the manifest is written: if just the writing fails, the sums can still be
        // compared below.
        sumsKnown = true;
        writeManifest(sums);
    } catch (const HistoryError& failure) {
        end.warnings << QStringLiteral("Nie zapisano listy sum plików: %1").arg(failure.text());
    }
    QStringList spared;
    if (!kept.isNull()) {
        // The generation of this session is not pruned here, however small keep is.
        spared << kept.name();
        Generation generation;
        if (findGenerationFolder(kept.name(), &generation) && generation.complete) {
            readSums(&generation);
            // Files it cannot tell apart count as changed: the set is kept.
            bool changed = !sumsKnown;
            // A name that the generation does not list gives an empty sum and so counts as
            // changed. The first difference ends the loop.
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

// The exception comes after the removals, with the lines of those that failed joined into one
// text; generations already removed stay removed.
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

// The order of the steps matters: the generation is checked before a file is replaced from it, the
// folder's present state is kept next, and manifest and cache follow once the files are in place.
// With no names the folder becomes the whole set, and data files that the set lacks are removed;
// with names only those files are replaced.
RestoreReport History::restore(const QString& stampName, const QDateTime& nowUtc, int keep, const Progress& progress,
                               const QStringList& names)
{
    Generation generation;
    if (!findGeneration(stampName, &generation))
        throw HistoryError(QStringLiteral("Nie ma kopii %1").arg(stampName), HistoryError::Kind::NotFound);
    if (!generation.complete)
        throw HistoryError(
            QStringLiteral("Kopia %1 jest niepełna (nie ma pliku SHA256SUMS); nie przywrócono jej").arg(stampName));
    QStringList wanted = names;
    wanted.sort();
    wanted.removeDuplicates();
    QStringList notHeld;
    // Goes through all the names before raising, so that one error lists each that the generation
    // does not hold.
    for (const QString& name : std::as_const(wanted)) {
        if (!isDataFileName(name) || !generation.sums.contains(name))
            notHeld << name;
    }
    if (!notHeld.isEmpty())
        throw HistoryError(QStringLiteral("Kopia %1 nie zawiera plików z danymi: %2; nie przywrócono niczego")
                               .arg(stampName, notHeld.join(QStringLiteral(", "))),
                           HistoryError::Kind::NotFound, notHeld);
    checkFolders();

    RestoreReport report;
    report.warnings = separateFromGenerations();
    QStringList damaged;
    if (wanted.isEmpty()) {
        const VerifyReport check = verifyGeneration(stampName);
        // A data file that the list does not name counts as damage too, since the folder is then
        // not the set that the list describes.
        damaged = check.changed + check.missing + check.added;
        damaged.sort();
    } else {
        for (const QString& name : std::as_const(wanted)) {
            const QString path = generation.path + QLatin1Char('/') + name;
            if (!fileThere(path) || sha256File(path) != generation.sums.value(name))
                damaged << name;
        }
    }
    if (!damaged.isEmpty())
        throw HistoryError(QStringLiteral("Kopia %1 nie zgadza się ze swoim plikiem SHA256SUMS (%2); nie przywrócono jej")
                               .arg(stampName, damaged.join(QStringLiteral(", "))),
                           HistoryError::Kind::Damaged, damaged);

    const HashList current = currentSums();
    // target is what the folder shall hold at the end. With current {A:1, B:2} and a generation
    // {A:9, C:3}, no names give {A:9, C:3}, while the name A alone gives {A:9, B:2}.
    HashList target = wanted.isEmpty() ? generation.sums : current;
    for (const QString& name : std::as_const(wanted))
        target.insert(name, generation.sums.value(name));
    // When the folder already holds the target, nothing will be replaced and no further generation
    // is made; report.kept then stays null.
    if (current != target) {
        const KeptGeneration kept = keepGeneration(nowUtc, {}, stampName);
        report.kept = kept.stamp;
        report.warnings << kept.warnings;
    }
    removeRestoreLeftovers();

    QStringList toRemove;
    // Finds something only when the whole set is restored: with names, target began as a copy of
    // current and lacks none of its files.
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!target.contains(it.key()))
            toRemove << it.key();
    }
    QStringList toPut;
    for (const QString& name : wanted.isEmpty() ? generation.sums.keys() : wanted) {
        // A file that the folder lacks has an empty sum here, so it goes to toPut.
        if (current.value(name) == target.value(name))
            report.unchanged << name;
        else
            toPut << name;
    }
    // Clones or copies, never links: a file of the folder may be written in
    // place, a generation's never.
    QList<FilePlacer::File> copies;
    for (const QString& name : std::as_const(toPut)) {
        FileStat stat;
        const QString from = generation.path + QLatin1Char('/') + name;
        // Called for the stat it fills in, which gives the size for the copy and for the received
        // record below.
        entryKind(from, &stat);
        copies << FilePlacer::File{from, pathOf(name) + restoreSuffix(), stat.size, 0644, {}};
    }
    FilePlacer placer(copies, true, m_link, m_clone);
    QHash<QString, ReceivedFile> restored;
    const int total = int(toPut.size() + toRemove.size());
    // The temporary file now being made, empty between files, so that the handler removes an
    // unfinished one and leaves alone what was already renamed.
    QString temporary;
    try {
        for (int i = 0; i < toPut.size(); ++i) {
            const QString& name = toPut[i];
            temporary = copies[i].to;
            const FilePlacer::Placed placed = placer.placeNext();
            const QByteArray sha = placed.way == FilePlacer::Way::Copied ? placed.sha256 : sha256File(temporary);
            // Compared again although the generation was checked above: the file could have
            // changed between that read and this one, and after the rename the folder's old file
            // would be gone.
            if (sha != generation.sums.value(name))
                throw HistoryError(QStringLiteral("%1 zmienił się w trakcie kopiowania").arg(native(copies[i].from)));
            // Files are put in place one at a time. A stop between two of them leaves some as in
            // the generation and the rest as before, which the error text then tells apart.
            renameEntry(temporary, pathOf(name));
            temporary.clear();
            restored.insert(name, ReceivedFile{sha, copies[i].size});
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
        // What was neither replaced nor removed is still as it was before the restore, including
        // the file that failed.
        for (const QString& name : toPut + toRemove) {
            if (!report.replaced.contains(name) && !report.removed.contains(name))
                asBefore << name;
        }
        throw HistoryError(QStringLiteral("Przywracanie kopii %1 przerwane: %2. Jak w kopii: %3. Jak przed przywracaniem: %4.")
                               .arg(stampName, failure.text(), namesText(report.unchanged + report.replaced + report.removed),
                                    namesText(asBefore)));
    }
    // The placed files were compared with these sums one by one, so the manifest needs no further
    // read of them.
    writeManifest(target);
    // Run to save the cache, its result unused. restored supplies the sums of the files just
    // placed, whose new times and inodes no longer fit their old entries.
    sumsOf(dataFiles(), restored, true);
    // Pruning must take neither the generation restored from nor the one made a moment ago from
    // the folder's former state, which is the way back.
    QStringList spared{stampName};
    if (!report.kept.isNull())
        spared << report.kept.name();
    report.pruned = prune(keep, spared);
    return report;
}

// Checks both ways: first each listed name against the folder, then each data file of the folder
// against the list. Without a list the report says so through listFound and nothing is compared.
// Going by the map leaves missing and changed in order of name; added follows the folder listing
// and is sorted at the end.
VerifyReport History::compare(const QString& folder, const QString& listPath) const
{
    VerifyReport report;
    if (!fileThere(listPath))
        return report;
    report.listFound = true;
    const HashList list = readList(listPath);
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const QString path = folder + QLatin1Char('/') + it.key();
        // A link or a folder under a listed name counts as missing, and is not read.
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
    // Filled in even without a meta folder, because partial files lie in the working folder
    // itself.
    report.partial = partialFiles();
    return report;
}

// An unknown stamp gives an empty report and no exception. A caller that must tell it from a
// matching generation has to look the stamp up first, as restore() does.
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

// The first loop enters each data file of the generation as Missing; the second goes through the
// folder and makes an entry New, Unchanged or Changed. What is still Missing at the end exists in
// the generation alone. The cache is used but not saved, so a look at the differences writes
// nothing.
QList<FileDifference> History::differences(const QString& stampName, bool withUnchanged) const
{
    Generation generation;
    if (!findGeneration(stampName, &generation))
        throw HistoryError(QStringLiteral("Nie ma kopii %1").arg(stampName), HistoryError::Kind::NotFound);
    const auto timeOf = [](const FileStat& stat) {
        // Nanoseconds to milliseconds: 1500000000 becomes 1500, one and a half seconds after the
        // epoch.
        return QDateTime::fromMSecsSinceEpoch(stat.mtimeNs / 1000000, Qt::UTC);
    };
    QMap<QString, FileDifference> byName;
    QHash<QString, QString> keptPaths;
    for (const FolderEntry& entry : listFolder(generation.path)) {
        if (entry.kind != EntryKind::File || !isDataFileName(entry.name))
            continue;
        FileDifference& difference = byName[entry.name];
        difference.name = entry.name;
        difference.state = FileState::Missing;
        difference.generationSize = entry.stat.size;
        difference.generationTime = timeOf(entry.stat);
        keptPaths.insert(entry.name, generation.path + QLatin1Char('/') + entry.name);
    }
    metaFolderPresent();
    const QList<FolderEntry> files = dataFiles();
    const HashList current = sumsOf(files, {}, false);
    for (const FolderEntry& file : files) {
        FileDifference& difference = byName[file.name];
        difference.name = file.name;
        difference.folderSize = file.stat.size;
        difference.folderTime = timeOf(file.stat);
        // A size still below zero shows that the first loop met no such file in the generation.
        if (difference.generationSize < 0) {
            difference.state = FileState::New;
        } else {
            const auto listed = generation.sums.constFind(file.name);
            // An incomplete generation has no listed sums, and a file may be absent from the list;
            // the generation's own file is then read instead.
            const QByteArray kept = listed != generation.sums.cend() ? *listed : sha256File(keptPaths[file.name]);
            difference.state = difference.generationSize == file.stat.size && kept == current.value(file.name)
                                   ? FileState::Unchanged
                                   : FileState::Changed;
        }
    }
    QList<FileDifference> list;
    for (const FileDifference& difference : std::as_const(byName)) {
        if (withUnchanged || difference.state != FileState::Unchanged)
            list << difference;
    }
    return list;
}

// Counts names whose sums differ or that only one side has. For a {X:1, Y:2} and b {Y:3, Z:4} the
// first loop counts X and Y, the second adds Z, which makes 3. The second loop asks only for
// presence, so a name in both is not counted twice.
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
