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
    bool fileExists(const std::string&) const override { return false; }
    std::int64_t fileSize(const std::string&) const override { return 0; }
    std::size_t readSlot(const std::string&, int, std::uint8_t*, std::size_t) override { return 0; }

private:
    QString m_folder;
    QString m_name;
    QFile m_file;
};

// A link call that refuses every link, as FAT and exFAT do.
bool refuseLink(const QString& from, const QString& to, QString* reason);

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
