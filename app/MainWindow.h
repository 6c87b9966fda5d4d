#pragma once

#include "app/LogView.h"
#include "app/SessionDriver.h"
#include "engine/EngineHost.h"
#include "engine/TransferEngine.h"
#include "serial/PortSettings.h"
#include "serial/SerialLine.h"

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
class FolderDialog;
class PortDialog;

// The main window. It carries the operator's commands, feeds the transfer
// engine from the serial port and carries out what the engine asks of it.
class MainWindow : public QMainWindow, private EngineDisplay {
    Q_OBJECT
public:
    // The dialogs are created after the main window and handed over here.
    MainWindow();
    void setDialogs(FolderDialog* folderDialog, PortDialog* portDialog);

    // The operator's commands, from the toolbar, the menu and the "..." button.
    void startReadSession();
    void startWriteSession();
    void resetSession();
    void choosePortSettings();
    void chooseWorkingFolder();
    void showAbout();

    // The controls and the session's parts, for those who drive the window
    // from outside (the tests and the bench); the window alone sets them up.
    QToolBar* toolBar() const { return m_toolBar; }
    QToolButton* readButton() const { return m_readButton; }
    QToolButton* writeButton() const { return m_writeButton; }
    QToolButton* resetButton() const { return m_resetButton; }
    QToolButton* portButton() const { return m_portButton; }
    QLineEdit* workingFolderEdit() const { return m_workingFolderEdit; }
    QPushButton* chooseFolderButton() const { return m_chooseFolderButton; }
    LogView* statusLog() const { return m_statusLog; }
    LogView* recordLog() const { return m_recordLog; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QAction* closeAction() const { return m_closeAction; }
    QAction* readAction() const { return m_readAction; }
    QAction* writeAction() const { return m_writeAction; }
    QAction* resetAction() const { return m_resetAction; }
    QAction* portSettingsAction() const { return m_portSettingsAction; }
    QAction* workingFolderAction() const { return m_workingFolderAction; }
    QAction* aboutAction() const { return m_aboutAction; }
    QTimer* responseTimer() const { return m_responseTimer; }
    const TransferEngine& engine() const { return m_engine; }
    SerialLine& serialLine() { return m_serialLine; }
    const SerialLine& serialLine() const { return m_serialLine; }
    SessionDriver& session() { return m_session; }
    const SessionDriver& session() const { return m_session; }
    // The settings in use: loaded at start-up, changed by choosePortSettings;
    // the next choice starts from what is held here.
    norvane::PortSettings& portSettings() { return m_portSettings; }
    const norvane::PortSettings& portSettings() const { return m_portSettings; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Every event handler runs under the error guard.
    std::function<void()> guardedHandler(void (MainWindow::*handler)());
    // Runs a handler under the error guard; an error it raises while a
    // session runs goes to the session log as well as to its box.
    void runGuarded(const std::function<void()>& handler);

    // Plik > Zamknij.
    void closeWindow();

    void buildToolBar();
    void buildMenu();
    void buildControls();

    void startUp();
    void finishOnClose();
    void onConnectionLost();

    void applyPortSettings();
    void saveSettings();
    void showIdleState();
    void cancelSessionStart();
    void lockControls();
    bool workingFolderUsable(bool readSession);
    bool openSessionPort();
    void showSessionStarted(const QStringList& instructions);
    bool oldDataFilesPresent() const;
    void showPortSettingsInDialog();
    void readPortSettingsFromDialog();

    // EngineDisplay
    void addLogLine(LogId log, const std::string& line, bool selectLast) override;
    void clearLog(LogId log) override;
    int progressPosition() const override;
    void setProgressPosition(int position) override;
    void setProgressVisible(bool visible) override;
    std::string workingFolder() const override;

    LogView* logView(LogId log) const;

    QToolBar* m_toolBar;
    QToolButton* m_readButton;
    QToolButton* m_writeButton;
    QToolButton* m_resetButton;
    QToolButton* m_portButton;
    QLineEdit* m_workingFolderEdit;
    QPushButton* m_chooseFolderButton;
    LogView* m_statusLog;
    LogView* m_recordLog;
    QProgressBar* m_progressBar;
    SerialLine m_serialLine;

    QMenu* m_fileMenu;
    QAction* m_closeAction;
    QMenu* m_actionMenu;
    QAction* m_readAction;
    QAction* m_writeAction;
    QAction* m_resetAction;
    QMenu* m_settingsMenu;
    QAction* m_portSettingsAction;
    QAction* m_workingFolderAction;
    QMenu* m_helpMenu;
    QAction* m_aboutAction;

    // The session on the port, with its engine and its response time-out.
    SessionDriver m_session;
    TransferEngine& m_engine;
    QTimer* m_responseTimer;
    norvane::PortSettings m_portSettings;

    FolderDialog* m_folderDialog = nullptr;
    PortDialog* m_portDialog = nullptr;

    // Paces the window's painting while received messages stream in.
    DisplayFrame* m_frame = nullptr;

    // What start-up found in the settings file, for the saves that follow: a
    // file that is not read is never written, and a key whose value did not
    // load keeps its text until the operator chooses serial settings.
    bool m_settingsFileRefused = false;
    QStringList m_unreadSettingKeys;
};

} // namespace norvane
