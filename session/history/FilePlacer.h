#pragma once

#include "platform/FileSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace norvane::history {

// Puts files in place one after the other, in the order given: a hard link
// where one may stand for the file and the file system makes them, else a
// clone where the file system makes them, else a copy, after one check, at
// the first copy, that the free space holds every copy still to come. Once
// the file system refuses a link or a clone, none is tried again.
class FilePlacer {
public:
    struct File {
        // What a clone or a copy reads.
        QString from;
        QString to;
        qint64 size = 0;
        int permissions = 0644;
        // A kept file with from's bytes that nothing writes in place, which
        // a hard link may share; empty where none may.
        QString linkFrom;
    };
    enum class Way { Linked, Cloned, Copied };
    struct Placed {
        Way way = Way::Copied;
        // Of the bytes copied; empty for a link or a clone.
        QByteArray sha256;
    };

    // synced: each clone or copy is on the disk before the next one begins;
    // else the caller syncs them together (unsynced() says whether any is).
    FilePlacer(QList<File> files, bool synced, LinkCall link, CloneCall clone);

    qsizetype count() const { return m_files.size(); }
    // Raises HistoryError where the next file cannot be put, leaving nothing
    // at its place.
    Placed placeNext();
    bool unsynced() const { return m_unsynced; }

private:
    void checkSpace() const;

    QList<File> m_files;
    qsizetype m_next = 0;
    bool m_synced;
    LinkCall m_link;
    CloneCall m_clone;
    bool m_linking = true;
    bool m_cloning = true;
    bool m_spaceChecked = false;
    bool m_unsynced = false;
};

} // namespace norvane::history
