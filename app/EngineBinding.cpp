// How the main window shows what the transfer engine does: lines go to the two
// logs, steps to the progress bar.
#include "app/MainWindow.h"

#include "serial/SerialLine.h"

#include <QLineEdit>
#include <QProgressBar>

namespace norvane {

void MainWindow::onConnectionLost()
{
    addLogLine(LogId::Status, ConnectionLostText, true);
}

LogView* MainWindow::logView(LogId log) const
{
    return log == LogId::Status ? m_statusLog : m_recordLog;
}

void MainWindow::addLogLine(LogId log, const std::string& line, bool selectLast)
{
    LogView* view = logView(log);
    view->addItem(QString::fromStdString(line));
    if (selectLast)
        view->setCurrentRow(view->count() - 1);
}

void MainWindow::clearLog(LogId log)
{
    logView(log)->clear();
}

int MainWindow::progressPosition() const
{
    return m_progressBar->value();
}

void MainWindow::setProgressPosition(int position)
{
    m_progressBar->setValue(position);
}

void MainWindow::setProgressVisible(bool visible)
{
    m_progressBar->setVisible(visible);
}

std::string MainWindow::workingFolder() const
{
    return m_workingFolderEdit->text().toStdString();
}

} // namespace norvane
