// How the main window shows what the session tells: lines go to the two logs,
// steps to the progress bar.
#include "app/MainWindow.h"

#include "serial/SerialLine.h"

#include <QProgressBar>

namespace norvane {

void MainWindow::showSessionEvents()
{
    connect(&m_session, &SessionDriver::logLineAdded, this, &MainWindow::addLogLine);
    connect(&m_session, &SessionDriver::logCleared, this, [this](LogId log) { logView(log)->clear(); });
    connect(&m_session, &SessionDriver::progressMoved, m_progressBar, &QProgressBar::setValue);
    connect(&m_session, &SessionDriver::progressShown, m_progressBar, &QProgressBar::setVisible);
}

void MainWindow::onConnectionLost()
{
    addLogLine(LogId::Status, QString::fromUtf8(ConnectionLostText), true);
}

LogView* MainWindow::logView(LogId log) const
{
    return log == LogId::Status ? m_statusLog : m_recordLog;
}

void MainWindow::addLogLine(LogId log, const QString& line, bool selectLast)
{
    LogView* view = logView(log);
    view->addItem(line);
    if (selectLast)
        view->setCurrentRow(view->count() - 1);
}

} // namespace norvane
