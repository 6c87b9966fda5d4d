#pragma once

#include "app/LogView.h"
#include "app/SessionDriver.h"
#include "engine/EngineHost.h"
#include "engine/TransferEngine.h"
#include "serial/PortSettings.h"
#include "serial/VaComm.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace norvane {

class DisplayFrame;
class TForm2;
class TForm3;

// The main window. It carries the operator's commands, feeds the transfer
// engine from the serial port and carries out what the engine asks of it.
class TForm1 : public QMainWindow, private EngineDisplay {
    Q_OBJECT
public:
    // The dialogs are created after the main window and handed over here.
    TForm1();
    void SetDialogs(TForm2* folderDialog, TForm3* portDialog);

    // Toolbar and menu handlers.
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton4Click();
    void ToolButton5Click();
    void BitBtn1Click();
    void Zamknij1Click();
    void Odczyt1Click();
    void Zapis1Click();
    void reset1Click();
    void Portszeregowy1Click();
    void Folderroboczy1Click();
    void Oprogramie1Click();

    // Controls, named as the form designer names them.
    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QToolButton* ToolButton4;
    QToolButton* ToolButton5;
    QLineEdit* txtOutputDir;
    QPushButton* BitBtn1;
    LogView* lstStatus;
    LogView* lstDebug;
    QProgressBar* pBar;
    VaComm VaComm1;

    QMenu* Plik1;
    QAction* Zamknij1;
    QMenu* Akcja1;
    QAction* Odczyt1;
    QAction* Zapis1;
    QAction* reset1;
    QMenu* Ustawienia1;
    QAction* Portszeregowy1;
    QAction* Folderroboczy1;
    QMenu* Pomoc1;
    QAction* Oprogramie1;

    // The session on the port; Engine and Timer1 are its engine and its
    // response time-out.
    SessionDriver Session;
    TransferEngine& Engine;
    QTimer* Timer1;
    norvane::PortSettings PortSettings;

    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Every event handler runs under the error guard.
    std::function<void()> Handler(void (TForm1::*handler)());

    void BuildToolBar();
    void BuildMenu();
    void BuildControls();

    void FormCreate();
    void FormClose();
    void ConnectionLost();

    void ApplyPortSettings();
    void SaveSettings();
    void ShowIdleState();
    void CancelSessionStart();
    void LockControls();
    bool WorkingFolderUsable(bool readSession);
    bool OpenSessionPort();
    void ShowSessionStarted(const QStringList& instructions);
    bool OldDataFilesPresent() const;
    void ShowPortSettingsInDialog();
    void ReadPortSettingsFromDialog();

    // EngineDisplay
    void AddLogLine(LogId log, const std::string& line, bool selectLast) override;
    void ClearLog(LogId log) override;
    int ProgressPosition() const override;
    void SetProgressPosition(int position) override;
    void SetProgressVisible(bool visible) override;
    std::string WorkingFolder() const override;

    LogView* Log(LogId log) const;

    // Paces the window's painting while received messages stream in.
    DisplayFrame* m_frame = nullptr;

    // What start-up found in the settings file, for the saves that follow: a
    // file that is not read is never written, and a key whose value did not
    // load keeps its text until the operator chooses serial settings.
    bool m_settingsFileRefused = false;
    QStringList m_unreadSettingKeys;
};

} // namespace norvane
