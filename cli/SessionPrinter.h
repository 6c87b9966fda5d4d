#pragma once

#include <QElapsedTimer>
#include <QString>

namespace norvane::cli {

// The lines a session shows: the status log's lines as they come and one
// progress line per file, on standard error. On a terminal the line of the
// file under way is rewritten in place as the file moves; elsewhere (a log
// file, cron's mail) only its last state is written, once the file is done.
// Quiet shows neither; warnings and errors always come, an error after the
// command's name ("norvane read: ") as every error line of the program.
class SessionPrinter {
public:
    SessionPrinter(const QString& command, bool quiet, bool terminal);

    void statusLine(const QString& line);
    // The file under way has moved on.
    void progress(const QString& text);
    // The file is done, complete or not: its line for good.
    void fileDone(const QString& text);
    void warning(const QString& line);
    void error(const QString& line);

    // How often the line of the file under way is redrawn at most.
    static constexpr int RedrawMs = 100;

private:
    // Takes the line of the file under way off the screen, so that another
    // line can be written in its place.
    void clearLive();

    QString m_errorPrefix;
    bool m_quiet;
    bool m_terminal;
    bool m_liveShown = false;
    QElapsedTimer m_sinceDrawn;
};

} // namespace norvane::cli
