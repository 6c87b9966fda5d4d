#pragma once

#include "session/history/History.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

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

// history_helper as a process of its own; waits for its first line.
std::unique_ptr<QProcess> startHelper(const QStringList& arguments, const QByteArray& firstLine);
