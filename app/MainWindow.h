#pragma once

#include "serial/SerialLine.h"
#include "session/SessionDriver.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolBar;
class QToolButton;

namespace norvane {

class DisplayFrame;
class FolderDialog;
class LogView;
class PacedProgress;
class PortDialog;
class SessionControls;
class WindowAttention;
class WindowSettings;

// The main window: its layout (toolbar, menu bar and controls, placed in
// pixels) and the operator's commands as actions, each shown both in the
// menu and, where it has one, on its toolbar button. The commands are carried
// out by SessionControls (the sessions) and WindowSettings (the start-up and
// the two dialogs).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The dialogs are created after the main window and handed over here.
    MainWindow();
    ~MainWindow() override;
    void setDialogs(FolderDialog* folderDialog, PortDialog* portDialog);

    // For those who drive the window from outside (the tests and the bench):
    // the line and the session beneath it, the session commands as the
    // window runs them and the settings it keeps. The controls themselves
    // are found by their object names ("readButton", "readAction",
    // "statusLog", ...).
    SerialLine& serialLine() { return m_serialLine; }
    const SerialLine& serialLine() const { return m_serialLine; }
    SessionDriver& session() { return m_session; }
    const SessionDriver& session() const { return m_session; }
    SessionControls& sessionControls() { return *m_sessionControls; }
    WindowSettings& settings() { return *m_settings; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Every command runs showing its error in the error box.
    QAction* addCommand(const char* name, const QString& caption, std::function<void()> command);
    // Runs a handler showing its error in the error box; an error it raises while a
    // session runs goes to the session log as well as to its box.
    void runCommandHandler(const std::function<void()>& handler);
    // Runs an event of the session (a delivery, a tick) the same way; its
    // error calls the operator back to the window before its box.
    void runSessionEvent(const std::function<void()>& event);

    void buildActions();
    void buildToolBar();
    void buildControls();
    void buildMenu();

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
    PacedProgress* m_progress;

    QAction* m_openFolderAction;
    QAction* m_closeAction;
    QAction* m_readAction;
    QAction* m_writeAction;
    QAction* m_resetAction;
    QAction* m_portSettingsAction;
    QAction* m_workingFolderAction;
    QAction* m_historyAction;
    QAction* m_aboutAction;

    SerialLine m_serialLine;
    // The session on the port, with its engine and its timers.
    SessionDriver m_session;
    SessionControls* m_sessionControls = nullptr;
    WindowAttention* m_attention = nullptr;
    std::unique_ptr<WindowSettings> m_settings;

    FolderDialog* m_folderDialog = nullptr;
    PortDialog* m_portDialog = nullptr;

    // Paces the window's painting while received messages stream in.
    DisplayFrame* m_frame = nullptr;
};

} // namespace norvane
