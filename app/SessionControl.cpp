// The operator's session commands: start a read or a write session, Reset,
// and closing the window.
#include "app/MainWindow.h"

#include "app/MessageBoxes.h"
#include "session/InstructionTexts.h"
#include "session/PortOpening.h"
#include "session/WorkingFolderCheck.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <optional>

namespace norvane {

namespace {

// Holds the port's receive events for as long as it lives.
class ReceiveHold {
public:
    explicit ReceiveHold(SerialLine& port)
        : m_port(port)
    {
        m_port.setReceiveHeld(true);
    }
    ~ReceiveHold() { m_port.setReceiveHeld(false); }
    ReceiveHold(const ReceiveHold&) = delete;
    ReceiveHold& operator=(const ReceiveHold&) = delete;

private:
    SerialLine& m_port;
};

} // namespace

bool MainWindow::oldDataFilesPresent() const
{
    return norvane::oldDataFilesPresent(m_workingFolderEdit->text());
}

void MainWindow::lockControls()
{
    m_readButton->setEnabled(false);
    m_writeButton->setEnabled(false);
    m_resetButton->setEnabled(true);
    m_portButton->setEnabled(false);
    m_chooseFolderButton->setEnabled(false);
    m_progressBar->show();
    for (QAction* item : {m_readAction, m_writeAction, m_portSettingsAction, m_workingFolderAction, m_aboutAction})
        item->setEnabled(false);
}

// Checked before the port opens: a session that cannot store or find its
// files never starts.
bool MainWindow::workingFolderUsable(bool readSession)
{
    const QString folder = m_workingFolderEdit->text();
    const QString problem = workingFolderProblem(folder, readSession);
    if (problem.isEmpty())
        return true;
    showWorkingFolderError(this, sessionRefusedText(folder, problem));
    return false;
}

bool MainWindow::openSessionPort()
{
    const std::optional<PortOpenFailure> failure = openPort(m_serialLine);
    if (failure)
        showPortOpenError(this, failure->reason);
    return !failure;
}

void MainWindow::showSessionStarted(const QStringList& instructions)
{
    lockControls();
    m_statusLog->clear();
    m_statusLog->addItems(instructions);
}

void MainWindow::startReadSession()
{
    if (m_serialLine.isOpen() || !workingFolderUsable(true) || !openSessionPort())
        return;
    {
        // Bytes that come while the question is open wait in the port until
        // the session direction is set.
        ReceiveHold hold(m_serialLine);
        if (oldDataFilesPresent()) {
            if (!askOverwriteOldData(this)) {
                m_serialLine.close();
                cancelSessionStart();
                return;
            }
            // The device may have gone while the question was open: a session
            // on a closed port would wait for nothing.
            if (!m_serialLine.isOpen()) {
                cancelSessionStart();
                onConnectionLost();
                return;
            }
        }
        showSessionStarted(readStartInstructions());
        m_session.start(false, m_workingFolderEdit->text());
    }
}

void MainWindow::startWriteSession()
{
    if (m_serialLine.isOpen() || !workingFolderUsable(false) || !openSessionPort())
        return;
    showSessionStarted(writeStartInstructions());
    m_session.start(true, m_workingFolderEdit->text());
}

void MainWindow::cancelSessionStart()
{
    m_progressBar->setValue(0);
    m_progressBar->hide();
    showIdleState();
}

void MainWindow::resetSession()
{
    if (m_serialLine.isOpen())
        m_serialLine.close();
    m_progressBar->setValue(0);
    m_progressBar->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{m_readButton, m_writeButton, m_resetButton,
                                                             m_portButton, m_chooseFolderButton})
        control->setEnabled(true);
    for (QAction* item : {m_readAction, m_writeAction, m_portSettingsAction, m_workingFolderAction, m_aboutAction})
        item->setEnabled(true);
    showIdleState();
}

void MainWindow::showIdleState()
{
    m_statusLog->clear();
    m_statusLog->addItems(idleInstructions());
    m_recordLog->clear();
    m_session.returnToIdle();
}

void MainWindow::finishOnClose()
{
    if (m_serialLine.isOpen())
        m_serialLine.close();
    m_session.close();
}

} // namespace norvane
