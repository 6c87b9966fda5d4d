#pragma once

#include "app/MainWindow.h"
#include "app/FolderDialog.h"
#include "app/PortDialog.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTest>

namespace norvane::test {

// The application object's settings, as the program's entry point makes them.
void SetUpApplicationAsProgram();

// The three windows, created as the program's entry point creates them; the
// main window is shown. Its creation runs the start-up, which reads the
// settings file: write or remove it before.
class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();

    MainWindow mainWindow;
    FolderDialog folderDialog{&mainWindow};
    PortDialog portDialog{&mainWindow};
};

// The settings file beside the running executable.
QString SettingsPath();
void WriteSettings(const QByteArray& content);
void RemoveSettings();
QByteArray ReadSettings();

// A complete settings file with the default line settings, the given working
// folder and [Ports] entries such as {"COM1", "/dev/pts/7"}.
QByteArray StandardSettings(const QString& workingFolder,
                            const QMap<QString, QString>& ports = {});

// The lines of the settings file that are not blank, in order.
QStringList SettingsLines();
// The value of a key in the settings file, read plainly (no quotes removed);
// a null text when the section or the key is missing.
QString SettingsValue(const QString& section, const QString& key);

// The texts the status log shows while idle and at the start of a session.
QStringList IdleLines();
QStringList ReadStartLines();
QStringList WriteStartLines();

QStringList Lines(const LogView* log);

// Every control that a session locks, toolbar buttons first, then the menu items.
struct NamedControl {
    const char* name;
    QObject* control;
};
QList<NamedControl> SessionLockedControls(const MainWindow& mainWindow);
bool IsEnabled(const QObject* control);
// The status line for a file the session left incomplete.
QString IncompleteLine(const QString& name, bool partKept);
// Idle: port closed, timers stopped, every control enabled, progress bar
// hidden at 0, the idle texts (then the lines of the files the session left
// incomplete), an empty record log, the engine at rest.
void VerifyIdle(const MainWindow& mainWindow, const QStringList& incompleteLines = {});
// The controls a session locks are disabled; Reset and Zamknij are not.
void VerifyControlsLocked(const MainWindow& mainWindow);
// A session holds the port open and locks the controls; the progress bar
// shows from the start until the device ends the session.
void VerifySessionLocked(const MainWindow& mainWindow, bool progressShown = true);

// Runs a check helper and leaves the calling test function when it failed.
#define NORVANE_CHECK(call)                                                                        \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

} // namespace norvane::test
