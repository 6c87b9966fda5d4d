#pragma once

#include "engine/DataStore.h"
#include "session/history/History.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

#include <memory>

// A working folder in a temporary folder, with its data files written as a
// device would leave them.
class HistoryFolder {
public:
    HistoryFolder();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Replaces name through a new file renamed over it, as the staging does.
    void put(const QString& name, const QByteArray& bytes) const;
    void putSet(const QMap<QString, QByteArray>& files) const;
    // The data files only (no .partial, no other file), by name.
    QMap<QString, QByteArray> dataFiles() const;

private:
    QTemporaryDir m_dir;
};

// The staging rule on real files, as the engine's store keeps it: each slot
// written at slot * 512 of NAME.partial, renamed over NAME at the end;
// storeSlot fails once for the slot named in failOnce.
class StagingStore : public norvane::DataStore {
public:
    explicit StagingStore(QString folder)
        : m_folder(std::move(folder))
    {
    }
    int failOnce = -1;

    void beginFile(const std::string& name) override
    {
        m_name = QString::fromStdString(name);
        m_file.close();
        m_file.setFileName(m_folder + QLatin1Char('/') + m_name + QStringLiteral(".partial"));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw norvane::DataFileError("cannot begin");
    }
    void storeSlot(int slot, const std::uint8_t* bytes, std::size_t count) override
    {
        if (slot == failOnce) {
            failOnce = -1;
            throw norvane::DataFileError("write failed");
        }
        m_file.seek(qint64(slot) * 512);
        m_file.write(reinterpret_cast<const char*>(bytes), qint64(count));
    }
    void completeFile() override
    {
        m_file.close();
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(),
                        QFile::encodeName(m_folder + QLatin1Char('/') + m_name).constData())
            != 0)
            throw norvane::DataFileError("cannot complete");
    }
    void abandonFile() override { m_file.close(); }
    std::int64_t stagedSize(const std::string&) const override { return 0; }
    std::int64_t openForSending(const std::string&) override { return -1; }
    std::size_t readSlot(int, std::uint8_t*, std::size_t) override { return 0; }
    void closeSending() override {}

private:
    QString m_folder;
    QString m_name;
    QFile m_file;
};

// A link call that refuses every link, as FAT and exFAT do.
bool refuseLink(const QString& from, const QString& to, QString* reason);
// Clone calls: one that refuses, as ext4 does, and one that stands for a
// file system that makes clones (it writes the source's bytes into the
// target, which is what a clone looks like until either is written).
bool refuseClone(int source, int target, QString* reason);
bool cloneByCopying(int source, int target, QString* reason);

// Writes into the file where it is, as `dd conv=notrunc` and hex editors do:
// the byte at offset turned over, the size kept.
void editInPlace(const QString& path, qint64 offset = 1);
// st_mode & 07777 of an entry, or -1.
int permissionsOf(const QString& path);

// A file system of the given kind (the mkfs.KIND tool) in an image mounted
// through a loop device while it lives; isMounted() is false where the tool,
// the privilege or the kernel's support is missing.
class LoopMount {
public:
    LoopMount(const QString& scratch, const QString& kind, qint64 bytes);
    ~LoopMount();
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;
    bool isMounted() const { return m_mounted; }
    QString path() const { return m_point; }

private:
    QString m_point;
    bool m_mounted = false;
};

// A set of count data files of a few hundred bytes, each one its own.
QMap<QString, QByteArray> sampleSet(int count, char seed);

// `sha256sum -c LIST` in folder: its exit status and what it wrote.
struct CheckRun {
    int status = -1;
    QString out;
};
CheckRun runSha256Check(const QString& folder, const QString& list);

// The session log's events in logText after its first mark characters,
// without their time and the process that wrote them.
QStringList eventsAfter(const QString& logText, qsizetype mark);

// Writes one byte over the one at offset, in place, as a tool that writes
// into a file does.
void overwriteByte(const QString& path, qint64 offset, char byte);

// history_helper as a process of its own; waits for its first line.
std::unique_ptr<QProcess> startHelper(const QStringList& arguments, const QByteArray& firstLine);
