/*
 * Keeps at most one rewritable line on standard error and places the lasting lines around it.
 * progress draws that line and sets m_liveShown; the methods that print a lasting line call
 * clearLive first, so that their text does not run into it.
 */
#include "cli/SessionPrinter.h"

#include "cli/ErrorPrefix.h"
#include "platform/Console.h"

namespace norvane::cli {

namespace {
// Back to the start of the line and blank it to its end.
const QString ClearLine = QStringLiteral("\r\x1b[K");
} // namespace

SessionPrinter::SessionPrinter(const QString& command, bool quiet, bool terminal)
    : m_errorPrefix(commandErrorPrefix(command))
    , m_quiet(quiet)
    , m_terminal(terminal)
{
}

void SessionPrinter::statusLine(const QString& line)
{
    if (m_quiet)
        return;
    clearLive();
    printErr(line);
}

void SessionPrinter::progress(const QString& text)
{
    if (m_quiet || !m_terminal)
        return;
    // Texts that come too early are dropped, not queued. After clearLive the next one is drawn at
    // once, because m_liveShown is false.
    if (m_liveShown && m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < RedrawMs)
        return;
    writeErr(ClearLine + text);
    m_liveShown = true;
    m_sinceDrawn.start();
}

void SessionPrinter::fileDone(const QString& text)
{
    if (m_quiet)
        return;
    clearLive();
    printErr(text);
}

void SessionPrinter::warning(const QString& line)
{
    clearLive();
    printErr(QStringLiteral("Uwaga: ") + line);
}

void SessionPrinter::error(const QString& line)
{
    clearLive();
    printErr(m_errorPrefix + line);
}

void SessionPrinter::clearLive()
{
    // Without this test the escape sequence would also reach output that never had a live line,
    // such as a log file.
    if (!m_liveShown)
        return;
    writeErr(ClearLine);
    m_liveShown = false;
}

} // namespace norvane::cli
