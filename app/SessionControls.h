#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QLineEdit;
class QProgressBar;
class QWidget;

namespace norvane {

class LogView;
class SerialLine;
class SessionDriver;
enum class LogId;

// The window's session commands: start a read or a write session, Reset, and
// the end when the window closes. A session locks the commands it must not
// run; what the session tells shows in the two logs and the progress bar.
class SessionControls : public QObject {
    Q_OBJECT
public:
    // The window's parts the commands work on.
    struct Parts {
        QWidget* owner = nullptr; // of the message boxes
        QLineEdit* workingFolderEdit = nullptr;
        LogView* statusLog = nullptr;
        LogView* recordLog = nullptr;
        QProgressBar* progressBar = nullptr;
        // Disabled for as long as a session runs.
        QList<QAction*> lockedBySession;
    };

    SessionControls(SerialLine& port, SessionDriver& session, Parts parts, QObject* parent = nullptr);

    void startReadSession();
    void startWriteSession();
    // Also the end of the start-up: idle, every command enabled.
    void resetSession();
    // Reset and the end on close as the operator asks for them: while a file
    // is under way, only once the operator agrees to cut it. False when not.
    bool requestReset();
    bool requestClose();
    void finishOnClose();

private:
    bool mayCutTransfer();
    bool workingFolderUsable(bool readSession);
    bool openSessionPort();
    void showSessionStarted(const QStringList& instructions);
    void setSessionLocked(bool locked);
    void cancelSessionStart();
    void showIdleState();
    void showConnectionLost();
    void addLogLine(LogId log, const QString& line, bool selectLast);
    LogView* logView(LogId log) const;

    SerialLine& m_port;
    SessionDriver& m_session;
    Parts m_parts;
};

} // namespace norvane
