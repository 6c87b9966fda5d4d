#pragma once

#include "engine/EngineHost.h"

#include <QString>

namespace norvane::cli {

class SessionPrinter;

// What the engine shows, for a session without a window: the status log's
// lines go to the terminal, the record log (a line per record) is not shown,
// and the progress bar is only a number.
class TerminalDisplay : public EngineDisplay {
public:
    TerminalDisplay(SessionPrinter& printer, QString workingFolder);

    void addLogLine(LogId log, const std::string& line, bool selectLast) override;
    void clearLog(LogId log) override;
    int progressPosition() const override { return m_progress; }
    void setProgressPosition(int position) override { m_progress = position; }
    void setProgressVisible(bool visible) override;
    std::string workingFolder() const override { return m_workingFolder; }

private:
    SessionPrinter& m_printer;
    std::string m_workingFolder;
    int m_progress = 0;
};

} // namespace norvane::cli
