#include "cli/TerminalDisplay.h"

#include "cli/SessionPrinter.h"

namespace norvane::cli {

TerminalDisplay::TerminalDisplay(SessionPrinter& printer, QString workingFolder)
    : m_printer(printer)
    , m_workingFolder(workingFolder.toStdString())
{
}

void TerminalDisplay::addLogLine(LogId log, const std::string& line, bool /*selectLast*/)
{
    if (log == LogId::Status)
        m_printer.statusLine(QString::fromStdString(line));
}

// A terminal keeps what it has shown: nothing to clear.
void TerminalDisplay::clearLog(LogId /*log*/) {}

void TerminalDisplay::setProgressVisible(bool /*visible*/) {}

} // namespace norvane::cli
