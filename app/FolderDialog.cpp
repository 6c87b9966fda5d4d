// The working folder dialog: the chosen folder becomes the working folder, and
// the settings are saved whichever way the dialog closed.
#include "app/TForm1.h"

#include "app/CenterOnDesktop.h"
#include "app/TForm2.h"

#include <QLineEdit>

namespace norvane {

void TForm1::BitBtn1Click()
{
    CenterOnDesktop(Form2);
    if (Form2->exec() == QDialog::Accepted)
        txtOutputDir->setText(Form2->SelectedPath());
    SaveSettings();
}

} // namespace norvane
