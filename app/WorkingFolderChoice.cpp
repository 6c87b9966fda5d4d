// The working folder dialog: the chosen folder becomes the working folder, and
// the settings are saved whichever way the dialog closed.
#include "app/MainWindow.h"

#include "app/CenterOnDesktop.h"
#include "app/FolderDialog.h"

#include <QLineEdit>

namespace norvane {

void MainWindow::chooseWorkingFolder()
{
    // The tree opens at the folder in use, so that OK on an untouched dialog
    // keeps it; with no folder selected there is nothing to change it to.
    m_folderDialog->revealFolder(m_workingFolderEdit->text());
    centerOnDesktop(m_folderDialog);
    if (m_folderDialog->exec() == QDialog::Accepted) {
        const QString chosen = m_folderDialog->selectedPath();
        if (!chosen.isEmpty())
            m_workingFolderEdit->setText(chosen);
    }
    saveSettings();
}

} // namespace norvane
