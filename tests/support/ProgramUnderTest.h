#pragma once

#include "app/MainWindow.h"
#include "app/FolderDialog.h"
#include "app/PortDialog.h"
#include "tests/support/WindowParts.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>

namespace norvane::test {

// The application object's settings, as the program's entry point makes them;
// the session log goes to the test program's own folder.
void setUpApplicationAsProgram();

// The three windows in this process, created as the program's entry point
// creates them; the main window is shown. Its creation runs the start-up,
// which reads the settings file: write or remove it before.
class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();

    MainWindow mainWindow;
    FolderDialog folderDialog{&mainWindow};
    PortDialog portDialog{&mainWindow};
};

// The settings file beside the running executable.
QString settingsPath();
void writeSettings(const QByteArray& content);
void removeSettings();
// Empty when it is missing.
QByteArray readSettings();

// A complete settings file with the default line settings at the given
// speed, the given working folder and [Ports] entries such as
// {"COM1", "/dev/pts/7"}.
QByteArray standardSettings(const QString& workingFolder, const QMap<QString, QString>& ports = {},
                            int baudRate = 19200);

// The lines of the settings file that are not blank, in order.
QStringList settingsLines();
// The value of a key in the settings file, read plainly (no quotes removed);
// a null text when the section or the key is missing.
QString settingsValue(const QString& section, const QString& key);

// The texts the status log shows while idle and at the start of a session.
QStringList idleLines();
QStringList readStartLines();
QStringList writeStartLines();

// The status line that says what to do after an end ("Co dalej: ...").
bool isNextStepLine(const QString& line);
// The status log's lines, leaving out the summary line of a session that
// ended and the next-step lines (tst_app_session_summary and
// tst_app_session_attention check them), and the last of them.
QStringList linesBesideSummary(const MainWindow& mainWindow);
QString lastLineBesideSummary(const MainWindow& mainWindow);

bool isEnabled(const QObject* control);
// The status line for a file the session left incomplete.
QString incompleteLine(const QString& name, bool partKept);
// The status line of a read session that kept the set its folder held
// before: it names the folder's newest generation.
QString keptGenerationLine(const QString& workingFolder);
// Idle: port closed, timers stopped, every control enabled, progress bar
// hidden at 0, the idle texts (then the lines of the files the session left
// incomplete, the summary and the next step, which are not checked here), an
// empty record log, the engine at rest.
void verifyIdle(const MainWindow& mainWindow, const QStringList& incompleteLines = {});
// The controls a session locks are disabled; Reset and Zamknij are not.
void verifyControlsLocked(const MainWindow& mainWindow);
// A session holds the port open and locks the controls; the progress bar
// shows from the start until the device ends the session.
void verifySessionLocked(const MainWindow& mainWindow, bool progressShown = true);

// Runs a check helper and leaves the calling test function when it failed.
#define NORVANE_CHECK(call)                                                                        \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

} // namespace norvane::test
