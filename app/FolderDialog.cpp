// The working folder dialog: the chosen folder becomes the working folder, and
// the settings are saved whichever way the dialog closed.
#include "app/TForm1.h"

#include "app/CenterOnDesktop.h"
#include "app/TForm2.h"

#include <QLineEdit>

namespace norvane {

void TForm1::BitBtn1Click()
{
    // The tree opens at the folder in use, so that OK on an untouched dialog
    // keeps it; with no folder selected there is nothing to change it to.
    Form2->RevealFolder(txtOutputDir->text());
    CenterOnDesktop(Form2);
    if (Form2->exec() == QDialog::Accepted) {
        const QString chosen = Form2->SelectedPath();
        if (!chosen.isEmpty())
            txtOutputDir->setText(chosen);
    }
    SaveSettings();
}

} // namespace norvane
