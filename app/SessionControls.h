#pragma once

#include "session/SessionSummary.h"

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QLineEdit;
class QWidget;

namespace norvane {

class LogView;
class PacedProgress;
class SerialLine;
class SessionDriver;
class WindowAttention;
enum class LogId;
enum class SessionEndKind;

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
        PacedProgress* progress = nullptr;
        // Calls the operator back when a session ends or asks while the window is behind.
        WindowAttention* attention = nullptr;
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
    // Asks first while a file is under way; true when none is or the operator agrees.
    bool mayCutTransfer(const QString& file);
    bool workingFolderUsable(bool readSession);
    bool openSessionPort();
    void showSessionStarted(const QStringList& instructions);
    void setSessionLocked(bool locked);
    void cancelSessionStart();
    void showIdleState();
    void showConnectionLost();
    void deviceSessionBegun();
    // The device's session has ended (its end, a lost line, Reset): its
    // summary goes below the status log's lines.
    void endSummary();
    // Whatever ended, the bar names no file, the status log's last line
    // says what to do next and the operator is called back to the window.
    void showEnd(SessionEndKind end);
    void showNextStep(const QString& line);
    void showSummary();
    void fileBegun(const QString& name);
    void showFileProgress();
    void clearFileProgress();
    void addLogLine(LogId log, const QString& line, bool selectLast);
    LogView* logView(LogId log) const;

    SerialLine& m_port;
    SessionDriver& m_session;
    Parts m_parts;

    // The device's session since the last start command: none yet, under
    // way, or ended with its summary shown.
    enum class Summary { None, Running, Ended };
    Summary m_summaryState = Summary::None;
    SessionSummary m_summary;
    bool m_writeSession = false;
    // A data file error is told once a session.
    bool m_dataFileFailureShown = false;
    // The file under way, as the progress bar names it.
    int m_fileNumber = 0;
    QString m_fileName;
    qint64 m_fileBytes = 0;
};

} // namespace norvane
