#pragma once

#include "platform/FileSystem.h"
#include "session/history/GenerationStamp.h"
#include "session/history/HashList.h"
#include "session/history/HashingDataStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace norvane::history {

// Called after each file of a long job: files done, files in all.
using Progress = std::function<void(int done, int total)>;

// Why a generation was made; its folder's GENERATION file says it in words.
enum class GenerationReason { BeforeRead, BeforeRestore };

// One kept set of data files, .norvane/history/STAMP.
struct Generation {
    GenerationStamp stamp;
    QString path;
    // Its SHA256SUMS is there: it was made to the end.
    bool complete = false;
    HashList sums;
    int fileCount = 0;
    qint64 totalBytes = 0;
    // A generation without a reason file (made by an earlier version) was
    // made before a read session.
    GenerationReason reason = GenerationReason::BeforeRead;
    // With BeforeRestore: the stamp of the generation that was put back.
    QString restoredStamp;
    // The order of making in the folder, whatever the clock said: higher is
    // newer; 0 for a generation made by an earlier version (older than any
    // numbered one, ordered by stamp among themselves).
    quint64 sequence = 0;
    // "przed odczytem", "przed przywróceniem kopii STAMP"
    QString reasonText() const;
};

// One file of a generation against the working folder.
enum class FileState {
    New,       // in the folder, not in the generation
    Changed,   // in both, with other bytes
    Missing,   // in the generation, not in the folder
    Unchanged, // in both, the same bytes
};

struct FileDifference {
    QString name;
    FileState state = FileState::Unchanged;
    // -1 where the file is not there; times are modification times in UTC.
    qint64 generationSize = -1;
    QDateTime generationTime;
    qint64 folderSize = -1;
    QDateTime folderTime;
};

// What keepGeneration() kept.
struct KeptGeneration {
    // Null when the folder held no data files.
    GenerationStamp stamp;
    // The folder's data files and their hashes as the session or restore
    // found them (also when stamp is null).
    HashList sums;
    // Status lines the operator must see: generations of an earlier version
    // made independent of the folder (or not, for want of space), damaged
    // generations found meanwhile, a clock behind the newest stamp.
    QStringList warnings;
};

// A folder or a generation against its list of hashes.
struct VerifyReport {
    // False when the list is missing: nothing was compared.
    bool listFound = false;
    QStringList changed; // other bytes than listed
    QStringList missing; // listed, but not there as a regular file
    QStringList added;   // a data file there that is not listed
    QStringList partial; // the folder's .partial files, listed apart
    bool matches() const { return listFound && changed.isEmpty() && missing.isEmpty() && added.isEmpty(); }
};

struct SessionEnd {
    // The session changed nothing, so its generation was removed again.
    bool generationRemoved = false;
    // Older generations removed beyond Keep.
    QStringList pruned;
    // The status line after a session that kept its generation, else empty.
    QString statusLine;
    // Further status lines the operator must see (a prune that failed, told
    // apart from the manifest), never silenced.
    QStringList warnings;
};

struct RestoreReport {
    // The generation that now holds the set the folder had before; null when
    // the folder had no data files or held the generation's set already.
    GenerationStamp kept;
    QStringList replaced; // put in place from the generation
    QStringList removed;  // data files that the generation does not hold
    QStringList unchanged;
    QStringList pruned;
    // Status lines as KeptGeneration::warnings.
    QStringList warnings;
};

// The generations and the manifest of one working folder. Nothing here takes
// the folder's lock: a read session, a restore and a removal hold a
// HistoryLock around these calls. Every call raises HistoryError with a line
// for the status log when the folder, .norvane or anything in it cannot be
// used; nothing is written outside .norvane but the data files a restore puts
// back, and no link is followed.
class History {
public:
    explicit History(QString workingFolder);

    // Tests stand in for a file system without hard links, or one that
    // makes clones or none, with these.
    void setLinkCall(LinkCall call) { m_link = std::move(call); }
    void setCloneCall(CloneCall call) { m_clone = std::move(call); }

    const QString& workingFolder() const { return m_folder; }
    QString historyFolder() const;
    QString manifestPath() const;
    QString generationPath(const QString& stampName) const;

    // A name the engine gives data files: eight hex digits, a point, two.
    static bool isDataFileName(const QString& name);
    // The folder's data files: regular files, never links, by name.
    QList<FolderEntry> dataFiles() const;
    QStringList partialFiles() const;
    QStringList removePartialFiles();

    // Oldest first by the order of making (sequence, then stamp);
    // incomplete ones too.
    QList<Generation> generations() const;
    // The same generations in the same order, each told complete by its
    // SHA256SUMS being there, none of its files read: no sums, no count, no
    // bytes. What a prune needs, at a cost that does not grow with the files.
    QList<Generation> generationFolders() const;
    // False when there is none of that name.
    bool findGeneration(const QString& stampName, Generation* generation) const;

    // The data files' hashes as they are now, read only where the last
    // manifest or generation does not already know the file unchanged.
    // Writes nothing.
    HashList currentSums() const;

    // At the start of a read session in a folder with data files, before a
    // received byte is taken: the generation of the files as they are. It
    // shares no file with the folder: each file is a hard link to the same
    // bytes in the newest earlier complete generation, else a clone, else a
    // copy after a check of the free space; all are read-only. A null stamp
    // when the folder holds no data files. A generation that cannot be
    // finished is removed again. Files that generations of an earlier
    // version share with the folder get copies of their own first (where
    // there is no room for them, it raises, naming those generations).
    // restoredStamp: the generation a restore is about to put back (the new
    // one is then made "before restoring" it); empty for a read session.
    KeptGeneration keepGeneration(const QDateTime& startUtc, const Progress& progress = {},
                                  const QString& restoredStamp = {});
    // At the end of a read session (EOT, Reset, a lost line, the window
    // closed): writes the manifest from the received files' hashes, removes
    // kept when nothing was added and nothing has other bytes, then the
    // oldest generations beyond keep (0 removes none), never kept. A manifest
    // or a removal that fails is a line in warnings, each its own; only a
    // .norvane that cannot be used at all raises.
    SessionEnd finishSession(const GenerationStamp& kept, const QHash<QString, ReceivedFile>& received, int keep);

    // Removes the oldest complete generations beyond keep of each kind (see
    // generationsBeyondKeep()), and incomplete ones, never those in spared;
    // keep 0 removes none. Tries every one, then raises naming those that
    // could not be removed.
    QStringList prune(int keep, const QStringList& spared = {});
    // Its SHA256SUMS first, so that a removal cut short never leaves a
    // generation that looks whole.
    void removeGeneration(const QString& stampName);

    // Keeps the current data files as a generation of their own, then makes
    // the folder hold exactly the generation's data files, each put in place
    // whole under NAME.restore and renamed, and writes the manifest. Other
    // files stay. Half-way, the HistoryError says which files are as in the
    // generation and which as before; none is a part.
    // names: only those files, each a data file name the generation holds
    // (else HistoryError::Kind::NotFound naming them, before anything
    // changes); empty for the whole generation. A generation whose files do
    // not match its SHA256SUMS raises HistoryError::Kind::Damaged naming the
    // damaged files; its intact files can still be restored by name.
    RestoreReport restore(const QString& stampName, const QDateTime& nowUtc, int keep, const Progress& progress = {},
                          const QStringList& names = {});

    // The generation's files against the working folder, by name; the
    // unchanged ones only when asked for.
    QList<FileDifference> differences(const QString& stampName, bool withUnchanged) const;

    VerifyReport verifyFolder() const;
    // A generation against its own SHA256SUMS; listFound is false when it
    // has none.
    VerifyReport verifyGeneration(const QString& stampName) const;

    static QString restoreSuffix() { return QStringLiteral(".restore"); }

private:
    struct CachedFile {
        QByteArray sha256;
        FileStat stat;
    };
    using Cache = QHash<QString, CachedFile>;

    QString pathOf(const QString& name) const;
    QString cachePath() const;
    // False when .norvane is missing; raises when it, or its history
    // folder, is anything but a folder.
    bool metaFolderPresent() const;
    // Makes .norvane and its history folder where they are missing; raises
    // for a link or anything else where they, the manifest or the cache are.
    void checkFolders() const;
    Cache loadCache() const;
    void saveCache(const Cache& cache) const;
    void writeManifest(const HashList& sums) const;
    // save: keeps what it learnt for the next time.
    HashList sumsOf(const QList<FolderEntry>& files, const QHash<QString, ReceivedFile>& received, bool save) const;
    bool findGenerationFolder(const QString& stampName, Generation* generation) const;
    // The generation as generationFolders() gives it.
    Generation readGenerationFolder(const GenerationStamp& stamp) const;
    // Its SHA256SUMS, where it is complete.
    void readSums(Generation* generation) const;
    // Its sums, and the count and bytes of its data files.
    void readFiles(Generation* generation) const;
    // Gives each data file that a generation shares with the folder (as an
    // earlier version made them) a copy of its own; the status lines that
    // say so and name the generations found damaged. Raises, naming those
    // generations, where the copies cannot be made.
    QStringList separateFromGenerations();
    void removeRestoreLeftovers() const;
    VerifyReport compare(const QString& folder, const QString& listPath) const;

    QString m_folder;
    LinkCall m_link;
    CloneCall m_clone;
};

// Files listed with other hashes in a and b, or in one of them only.
int differingFiles(const HashList& a, const HashList& b);

} // namespace norvane::history
