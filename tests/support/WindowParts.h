#pragma once

#include "app/DifferencesModel.h"
#include "app/FolderDialog.h"
#include "app/HistoryDialog.h"
#include "app/LogView.h"
#include "app/MainWindow.h"
#include "app/PortDialog.h"
#include "app/SessionControls.h"
#include "app/WindowSettings.h"
#include "session/SessionDriver.h"
#include "tests/support/SessionWaits.h"

#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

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

// The history dialog's parts, by the object names the dialog gives them.
QTreeWidget* generationList(const HistoryDialog* dialog);
QTreeView* fileList(const HistoryDialog* dialog);
DifferencesModel* differencesModel(const HistoryDialog* dialog);
QLabel* filesCaption(const HistoryDialog* dialog);
QCheckBox* showUnchangedBox(const HistoryDialog* dialog);
QLabel* resultLine(const HistoryDialog* dialog);
QProgressBar* progressBar(const HistoryDialog* dialog);
QPushButton* restoreButton(const HistoryDialog* dialog);
QPushButton* restoreFilesButton(const HistoryDialog* dialog);
QPushButton* verifyButton(const HistoryDialog* dialog);
QPushButton* removeButton(const HistoryDialog* dialog);
QPushButton* openButton(const HistoryDialog* dialog);
QPushButton* removePartialButton(const HistoryDialog* dialog);
QPushButton* closeButton(const HistoryDialog* dialog);

// The working folder dialog's parts, the same way.
QTreeView* folderTree(const FolderDialog* dialog);
QFileSystemModel* folderModel(const FolderDialog* dialog);
QPushButton* okButton(const FolderDialog* dialog);
QPushButton* cancelButton(const FolderDialog* dialog);
QPushButton* newFolderButton(const FolderDialog* dialog);

// The port dialog's five lists: port, speed, data bits, parity, stop bits.
QList<QComboBox*> portDialogLists(const QObject* dialog);

} // namespace norvane::test
