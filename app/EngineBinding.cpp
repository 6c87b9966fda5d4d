// How the main window shows what the transfer engine does: lines go to the two
// logs, steps to the progress bar.
#include "app/MainWindow.h"

#include "serial/SerialLine.h"

#include <QLineEdit>
#include <QProgressBar>

namespace norvane {

void MainWindow::onConnectionLost()
{
    AddLogLine(LogId::Status, ConnectionLostText, true);
}

LogView* MainWindow::logView(LogId log) const
{
    return log == LogId::Status ? m_statusLog : m_recordLog;
}

void MainWindow::AddLogLine(LogId log, const std::string& line, bool selectLast)
{
    LogView* view = logView(log);
    view->addItem(QString::fromStdString(line));
    if (selectLast)
        view->setCurrentRow(view->count() - 1);
}

void MainWindow::ClearLog(LogId log)
{
    logView(log)->clear();
}

int MainWindow::ProgressPosition() const
{
    return m_progressBar->value();
}

void MainWindow::SetProgressPosition(int position)
{
    m_progressBar->setValue(position);
}

void MainWindow::SetProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
}

std::string MainWindow::WorkingFolder() const
{
    return m_workingFolderEdit->text().toStdString();
}

} // namespace norvane
