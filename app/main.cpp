#include "app/CenterOnDesktop.h"
#include "app/MainWindow.h"
#include "app/FolderDialog.h"
#include "app/PortDialog.h"
#include "cli/CommandLine.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // A command runs without a window, and so without a display.
    if (norvane::cli::isCommandLineCall(argc, argv))
        return norvane::cli::runCommandLine(argc, argv);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvane"));
    // No display name: Qt would append it to the caption of every dialog and
    // message box. The main window and the error boxes carry the title themselves.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/norvane.png")));

    norvane::MainWindow mainWindow;
    norvane::FolderDialog folderDialog(&mainWindow);
    norvane::PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);

    norvane::centerOnDesktop(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}
