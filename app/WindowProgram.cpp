#include "app/WindowProgram.h"

#include "app/CenterOnDesktop.h"
#include "app/FolderDialog.h"
#include "app/MainWindow.h"
#include "app/PortDialog.h"

#include <QApplication>
#include <QIcon>

namespace norvane {

int runWindowProgram(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("norvane"));
    // No display name: Qt would append it to the caption of every dialog and
    // message box. The main window and the error boxes carry the title themselves.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/norvane.png")));

    MainWindow mainWindow;
    FolderDialog folderDialog(&mainWindow);
    PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);

    centerOnDesktop(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}

} // namespace norvane
