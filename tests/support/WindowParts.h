#pragma once

#include "app/LogView.h"
#include "app/MainWindow.h"
#include "app/PortDialog.h"
#include "app/SessionControls.h"
#include "app/WindowSettings.h"
#include "session/SessionDriver.h"
#include "tests/support/SessionWaits.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace norvane::test {

// A part of a window by its object name; a part that is not there ends the
// test program.
template <typename Part>
Part* namedPart(const QObject* owner, const char* name)
{
    auto* found = owner->findChild<Part*>(QLatin1String(name));
    if (!found)
        qFatal("%s has no %s", owner->metaObject()->className(), name);
    return found;
}

// The main window's controls, by the object names the window gives them.
QToolButton* readButton(const MainWindow& mainWindow);
QToolButton* writeButton(const MainWindow& mainWindow);
QToolButton* resetButton(const MainWindow& mainWindow);
QToolButton* portButton(const MainWindow& mainWindow);
QLineEdit* workingFolderEdit(const MainWindow& mainWindow);
QPushButton* chooseFolderButton(const MainWindow& mainWindow);
LogView* statusLog(const MainWindow& mainWindow);
LogView* recordLog(const MainWindow& mainWindow);
QProgressBar* progressBar(const MainWindow& mainWindow);
QAction* closeAction(const MainWindow& mainWindow);
QAction* readAction(const MainWindow& mainWindow);
QAction* writeAction(const MainWindow& mainWindow);
QAction* resetAction(const MainWindow& mainWindow);
QAction* portSettingsAction(const MainWindow& mainWindow);
QAction* workingFolderAction(const MainWindow& mainWindow);
QAction* historyAction(const MainWindow& mainWindow);
QAction* aboutAction(const MainWindow& mainWindow);

// The engine and the response time-out under the window's session.
const TransferEngine& engine(const MainWindow& mainWindow);
const SessionWaits& sessionWaits(const MainWindow& mainWindow);

// The port dialog's five lists: port, speed, data bits, parity, stop bits.
QList<QComboBox*> portDialogLists(const QObject* dialog);

} // namespace norvane::test
