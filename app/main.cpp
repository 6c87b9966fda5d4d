#include "app/CenterOnDesktop.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "cli/CommandLine.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // A command runs without a window, and so without a display.
    if (norvane::cli::IsCommandLineCall(argc, argv))
        return norvane::cli::RunCommandLine(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvane"));
    // No display name: Qt would append it to the caption of every dialog and
    // message box. The main window and the error boxes carry the title themselves.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/norvane.png")));

    norvane::TForm1 form1;
    norvane::TForm2 form2(&form1);
    norvane::TForm3 form3(&form1);
    form1.SetDialogs(&form2, &form3);

    norvane::CenterOnDesktop(&form1);
    form1.show();
    return QApplication::exec();
}
