// The operator's session commands: start a read or a write session, Reset,
// and closing the window.
#include "app/TForm1.h"

#include "app/InstructionTexts.h"
#include "app/MessageBoxes.h"
#include "app/WorkingFolderCheck.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <exception>

namespace norvane {

namespace {

// Holds the port's receive events for as long as it lives.
class ReceiveHold {
public:
    explicit ReceiveHold(VaComm& port)
        : port_(port)
    {
        port_.SetReceiveHeld(true);
    }
    ~ReceiveHold() { port_.SetReceiveHeld(false); }
    ReceiveHold(const ReceiveHold&) = delete;
    ReceiveHold& operator=(const ReceiveHold&) = delete;

private:
    VaComm& port_;
};

} // namespace

bool TForm1::OldDataFilesPresent() const
{
    return norvane::OldDataFilesPresent(QString::fromStdString(WorkingFolder()));
}

void TForm1::LockControls()
{
    ToolButton1->setEnabled(false);
    ToolButton2->setEnabled(false);
    ToolButton4->setEnabled(true);
    ToolButton5->setEnabled(false);
    BitBtn1->setEnabled(false);
    pBar->show();
    for (QAction* item : {Odczyt1, Zapis1, Portszeregowy1, Folderroboczy1, Oprogramie1})
        item->setEnabled(false);
}

// Checked before the port opens: a session that cannot store or find its
// files never starts.
bool TForm1::WorkingFolderUsable(bool readSession)
{
    const QString folder = txtOutputDir->text();
    const QString problem = WorkingFolderProblem(folder, readSession);
    if (problem.isEmpty())
        return true;
    ShowWorkingFolderError(this, folder, problem);
    return false;
}

bool TForm1::OpenSessionPort()
{
    try {
        VaComm1.Open();
        return true;
    } catch (const EVaCommError& error) {
        ShowPortOpenError(this, error.Diagnosis().reason);
        return false;
    } catch (const std::exception&) {
        ShowPortOpenError(this);
        return false;
    }
}

void TForm1::ShowSessionStarted(const QStringList& instructions)
{
    LockControls();
    lstStatus->clear();
    lstStatus->addItems(instructions);
}

void TForm1::ToolButton1Click()
{
    if (VaComm1.IsOpen() || !WorkingFolderUsable(true) || !OpenSessionPort())
        return;
    {
        // Bytes that come while the question is open wait in the port until
        // the session direction is set.
        ReceiveHold hold(VaComm1);
        if (OldDataFilesPresent()) {
            if (!AskOverwriteOldData(this)) {
                VaComm1.Close();
                CancelSessionStart();
                return;
            }
            // The device may have gone while the question was open: a session
            // on a closed port would wait for nothing.
            if (!VaComm1.IsOpen()) {
                CancelSessionStart();
                ConnectionLost();
                return;
            }
        }
        ShowSessionStarted(ReadStartInstructions());
        Session.start(false);
    }
}

void TForm1::ToolButton2Click()
{
    if (VaComm1.IsOpen() || !WorkingFolderUsable(false) || !OpenSessionPort())
        return;
    ShowSessionStarted(WriteStartInstructions());
    Session.start(true);
}

void TForm1::CancelSessionStart()
{
    pBar->setValue(0);
    pBar->hide();
    ShowIdleState();
}

void TForm1::ToolButton4Click()
{
    if (VaComm1.IsOpen())
        VaComm1.Close();
    pBar->setValue(0);
    pBar->hide();
    for (QWidget* control : std::initializer_list<QWidget*>{ToolButton1, ToolButton2, ToolButton4,
                                                             ToolButton5, BitBtn1})
        control->setEnabled(true);
    for (QAction* item : {Odczyt1, Zapis1, Portszeregowy1, Folderroboczy1, Oprogramie1})
        item->setEnabled(true);
    ShowIdleState();
}

void TForm1::ShowIdleState()
{
    lstStatus->clear();
    lstStatus->addItems(IdleInstructions());
    lstDebug->clear();
    Session.returnToIdle();
}

void TForm1::FormClose()
{
    if (VaComm1.IsOpen())
        VaComm1.Close();
    Session.close();
}

} // namespace norvane
