#pragma once

#include "cli/ExitStatus.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

namespace norvane::cli {

// What the sessions of one command came to: the summary at its end.
class SessionSummary {
public:
    void sessionBegun();
    void sessionEnded();

    void fileComplete(qint64 bytes);
    void fileIncomplete(const QString& name);
    void fileMissing(const QString& name);

    // Whether the session under way has left a file incomplete.
    bool incompleteInSession() const { return m_incompleteInSession > 0; }

    // Readable lines, then one line for scripts:
    // "summary: command=read status=0 sessions=1 files=5 bytes=23456 seconds=12.3 incomplete=0 missing=0"
    QStringList lines(const QString& command, ExitStatus status) const;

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

} // namespace norvane::cli
