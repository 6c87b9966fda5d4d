#pragma once

#include "session/history/SessionHistory.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace norvane {

class SessionDriver;

// What the device's sessions came to: the files stored or sent and their
// bytes (as they lie on disk), the time from each session's wake-up block to
// its end, and the files left incomplete or missing; for read sessions also
// what changed, file by file, against the set the session began with, and
// what became of that set. Both front ends count with it: the window one
// session at a time, the command line over all the sessions of one command
// (a file there counts once, as the most it changed in any of them).
class SessionSummary {
public:
    // Counts the files the driver tells of, for as long as context lives.
    void follow(SessionDriver& driver, QObject* context);

    void sessionBegun();
    void sessionEnded();

    void fileComplete(qint64 bytes);
    void fileIncomplete(const QString& name);
    void fileMissing(const QString& name);
    void fileStored(const QString& name, history::FileChange change);
    // Over several sessions the one that says most: a set not kept, else
    // the newest kept, else one removed again, else none needed.
    void historyEnded(const history::HistoryOutcome& outcome);

    int sessions() const { return m_sessions; }
    int files() const { return m_files; }
    qint64 bytes() const { return m_bytes; }
    // Also the time of a session still under way.
    qint64 elapsedMs() const;
    // "12.3"
    QString secondsText() const;
    const QStringList& incomplete() const { return m_incomplete; }
    const QStringList& missing() const { return m_missing; }
    int newFiles() const { return countOf(history::FileChange::New); }
    int changedFiles() const { return countOf(history::FileChange::Changed); }
    int unchangedFiles() const { return countOf(history::FileChange::Unchanged); }
    // Files that replaced one whose bytes were never known (no generation).
    int replacedFiles() const { return countOf(history::FileChange::Replaced); }
    // The new, changed and replaced files, by name.
    QStringList newOrChanged() const;
    const history::HistoryOutcome& historyOutcome() const { return m_history; }

    // "nowe: 2, zmienione: 1, bez zmian: 20" (", zastąpione bez porównania: N"
    // when there are such)
    QString changesText() const;
    // Up to NamedFiles of newOrChanged(), then "i N innych"; empty when none.
    QString namesText() const;
    // The summary line's history= value: the stamp, "unchanged", "off",
    // "empty" (the folder held no data files) or "none" (not kept).
    QString historyField() const;
    // "kopia poprzednich plików: 20270104T224935Z", "... nie powstała", ...
    QString historyText() const;

    // Whether the session under way has left a file incomplete.
    bool incompleteInSession() const { return m_incompleteInSession > 0; }

    // The staging copies (NAME.partial) in folder that earlier sessions left:
    // those of this summary's incomplete files are its own.
    QStringList partialsLeftBefore(const QString& folder) const;

    // The window's status line for one session, in that folder:
    // "Podsumowanie sesji: folder roboczy /home/anna/kasa, pliki: 2 (1054 B zapisano na dysku), czas: 3.2 s,
    // niekompletne: brak", for a read session what changed and its names, and,
    // where there are any, the missing files and the earlier .partial files;
    // a read session's ends with historyText().
    QString statusLine(bool writeSession, const QString& folder) const;

    // How the bytes are counted, after the figure: "zapisano na dysku" / "wysłano".
    static QString bytesMeaning(bool writeSession);

    static constexpr int NamedFiles = 20;

private:
    int countOf(history::FileChange change) const;

    int m_sessions = 0;
    int m_files = 0;
    qint64 m_bytes = 0;
    qint64 m_sessionMs = 0;
    QStringList m_incomplete;
    QStringList m_missing;
    int m_incompleteInSession = 0;
    QMap<QString, history::FileChange> m_stored;
    history::HistoryOutcome m_history;
    QElapsedTimer m_sessionClock;
};

} // namespace norvane
