#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace norvane {

class SessionDriver;

// What the device's sessions came to: the files stored or sent and their
// bytes (as they lie on disk), the time from each session's wake-up block to
// its end, and the files left incomplete or missing. Both front ends count
// with it: the window one session at a time, the command line over all the
// sessions of one command.
class SessionSummary {
public:
    // Counts the files the driver tells of, for as long as context lives.
    void follow(SessionDriver& driver, QObject* context);

    void sessionBegun();
    void sessionEnded();

    void fileComplete(qint64 bytes);
    void fileIncomplete(const QString& name);
    void fileMissing(const QString& name);

    int sessions() const { return m_sessions; }
    int files() const { return m_files; }
    qint64 bytes() const { return m_bytes; }
    // Also the time of a session still under way.
    qint64 elapsedMs() const;
    // "12.3"
    QString secondsText() const;
    const QStringList& incomplete() const { return m_incomplete; }
    const QStringList& missing() const { return m_missing; }
    // Whether the session under way has left a file incomplete.
    bool incompleteInSession() const { return m_incompleteInSession > 0; }

    // The staging copies (NAME.partial) in folder that earlier sessions left:
    // those of this summary's incomplete files are its own.
    QStringList partialsLeftBefore(const QString& folder) const;

    // The window's status line for one session, in that folder:
    // "Podsumowanie sesji: pliki: 2 (1054 B zapisano na dysku), czas: 3.2 s, niekompletne: brak"
    // and, where there are any, the missing files and the earlier .partial files.
    QString statusLine(bool writeSession, const QString& folder) const;

    // How the bytes are counted, after the figure: "zapisano na dysku" / "wysłano".
    static QString bytesMeaning(bool writeSession);

private:
    int m_sessions = 0;
    int m_files = 0;
    qint64 m_bytes = 0;
    qint64 m_sessionMs = 0;
    QStringList m_incomplete;
    QStringList m_missing;
    int m_incompleteInSession = 0;
    QElapsedTimer m_sessionClock;
};

} // namespace norvane
