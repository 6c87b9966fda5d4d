// How the main window shows what the transfer engine does: lines go to the two
// logs, steps to the progress bar.
#include "app/TForm1.h"

#include "serial/VaComm.h"

#include <QLineEdit>
#include <QProgressBar>

namespace norvane {

void TForm1::ConnectionLost()
{
    AddLogLine(LogId::Status, ConnectionLostText, true);
}

LogView* TForm1::Log(LogId log) const
{
    return log == LogId::Status ? lstStatus : lstDebug;
}

void TForm1::AddLogLine(LogId log, const std::string& line, bool selectLast)
{
    LogView* view = Log(log);
    view->addItem(QString::fromStdString(line));
    if (selectLast)
        view->setCurrentRow(view->count() - 1);
}

void TForm1::ClearLog(LogId log)
{
    Log(log)->clear();
}

int TForm1::ProgressPosition() const
{
    return pBar->value();
}

void TForm1::SetProgressPosition(int position)
{
    pBar->setValue(position);
}

void TForm1::SetProgressVisible(bool visible)
{
    pBar->setVisible(visible);
}

std::string TForm1::WorkingFolder() const
{
    return txtOutputDir->text().toStdString();
}

} // namespace norvane
