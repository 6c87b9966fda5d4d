/*
 * Gives tests typed access to the controls inside the main window and the dialogs, so they can
 * drive and inspect the real widgets. Nearly every accessor passes its owner and an object name to
 * namedPart, which searches the owner's whole QObject tree at each call. The engine and the
 * session waits are reached in other ways. The pointers returned still belong to the window or
 * dialog and must not be deleted or kept beyond its life.
 */
#include "tests/support/WindowParts.h"

namespace norvane::test {

// Both the class and the object name must match: a control renamed or given an unrelated class in
// the window still compiles here, but ends the test program at the first call. The window is
// const, yet the control comes back non-const, so a test can click it.
QToolButton* readButton(const MainWindow& mainWindow) { return namedPart<QToolButton>(&mainWindow, "readButton"); }
QToolButton* writeButton(const MainWindow& mainWindow) { return namedPart<QToolButton>(&mainWindow, "writeButton"); }
QToolButton* resetButton(const MainWindow& mainWindow) { return namedPart<QToolButton>(&mainWindow, "resetButton"); }
QToolButton* portButton(const MainWindow& mainWindow) { return namedPart<QToolButton>(&mainWindow, "portButton"); }
QLineEdit* workingFolderEdit(const MainWindow& mainWindow) { return namedPart<QLineEdit>(&mainWindow, "workingFolderEdit"); }
QPushButton* chooseFolderButton(const MainWindow& mainWindow)
{
    return namedPart<QPushButton>(&mainWindow, "chooseFolderButton");
}
LogView* statusLog(const MainWindow& mainWindow) { return namedPart<LogView>(&mainWindow, "statusLog"); }
LogView* recordLog(const MainWindow& mainWindow) { return namedPart<LogView>(&mainWindow, "recordLog"); }
QProgressBar* progressBar(const MainWindow& mainWindow) { return namedPart<QProgressBar>(&mainWindow, "progressBar"); }
// Actions are found only as QObject descendants of the window. QWidget::addAction does not make
// the widget an action's parent, so each needs the window or one of its children as parent.
QAction* closeAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "closeAction"); }
QAction* readAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "readAction"); }
QAction* writeAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "writeAction"); }
QAction* resetAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "resetAction"); }
QAction* portSettingsAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "portSettingsAction"); }
QAction* workingFolderAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "workingFolderAction"); }
QAction* historyAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "historyAction"); }
QAction* aboutAction(const MainWindow& mainWindow) { return namedPart<QAction>(&mainWindow, "aboutAction"); }

const TransferEngine& engine(const MainWindow& mainWindow) { return mainWindow.session().engine(); }
// Searched by type alone, as no object name is given. The result is dereferenced directly, so a
// SessionWaits must already have been made with the window, or something below it, as parent.
const SessionWaits& sessionWaits(const MainWindow& mainWindow) { return *mainWindow.findChild<SessionWaits*>(); }

// The owner is dereferenced in the search, so the dialog must exist before any of these calls.
QTreeWidget* generationList(const HistoryDialog* dialog) { return namedPart<QTreeWidget>(dialog, "generationList"); }
QTreeView* fileList(const HistoryDialog* dialog) { return namedPart<QTreeView>(dialog, "fileList"); }
// The model is looked up by its own name, not through the view, so it has to be a named descendant
// of the dialog.
DifferencesModel* differencesModel(const HistoryDialog* dialog) { return namedPart<DifferencesModel>(dialog, "differencesModel"); }
QLabel* filesCaption(const HistoryDialog* dialog) { return namedPart<QLabel>(dialog, "filesCaption"); }
QCheckBox* showUnchangedBox(const HistoryDialog* dialog) { return namedPart<QCheckBox>(dialog, "showUnchangedBox"); }
QLabel* resultLine(const HistoryDialog* dialog) { return namedPart<QLabel>(dialog, "resultLine"); }
// Shares its name with the main window's accessor; the argument, a pointer here and a reference
// there, picks the overload.
QProgressBar* progressBar(const HistoryDialog* dialog) { return namedPart<QProgressBar>(dialog, "progressBar"); }
QPushButton* restoreButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "restoreButton"); }
QPushButton* restoreFilesButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "restoreFilesButton"); }
QPushButton* verifyButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "verifyButton"); }
QPushButton* removeButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "removeButton"); }
QPushButton* openButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "openButton"); }
QPushButton* removePartialButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "removePartialButton"); }
QPushButton* closeButton(const HistoryDialog* dialog) { return namedPart<QPushButton>(dialog, "closeButton"); }
QTreeView* folderTree(const FolderDialog* dialog) { return namedPart<QTreeView>(dialog, "folderTree"); }
QFileSystemModel* folderModel(const FolderDialog* dialog) { return namedPart<QFileSystemModel>(dialog, "folderModel"); }
QPushButton* okButton(const FolderDialog* dialog) { return namedPart<QPushButton>(dialog, "okButton"); }
QPushButton* cancelButton(const FolderDialog* dialog) { return namedPart<QPushButton>(dialog, "cancelButton"); }
QPushButton* newFolderButton(const FolderDialog* dialog) { return namedPart<QPushButton>(dialog, "newFolderButton"); }

// Callers rely on the positions, for example index 3 for parity, so a new list belongs at the end.
QList<QComboBox*> portDialogLists(const QObject* dialog)
{
    return {namedPart<QComboBox>(dialog, "portBox"), namedPart<QComboBox>(dialog, "speedBox"),
            namedPart<QComboBox>(dialog, "dataBitsBox"), namedPart<QComboBox>(dialog, "parityBox"),
            namedPart<QComboBox>(dialog, "stopBitsBox")};
}

} // namespace norvane::test
