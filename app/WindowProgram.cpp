#include "app/WindowProgram.h"

#include "app/CenterOnDesktop.h"
#include "app/FolderDialog.h"
#include "app/MainWindow.h"
#include "app/PortDialog.h"
#include "app/ProgramIcon.h"
#include "session/QtPolishTranslation.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvane {

namespace {

NoDisplayReport g_noDisplay = nullptr;

// Qt ends a program that finds no display with a fatal message: the report
// and its status take the place of its abort.
void fatalWithoutDisplay(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
    if (type == QtFatalMsg && g_noDisplay)
        std::_Exit(g_noDisplay(QStringLiteral("Qt nie połączył się z ekranem")));
}

// The value of a Qt option such as -platform, where X11 and Wayland look for
// the display.
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
QString argumentAfter(int argc, char* argv[], const char* option)
{
    const std::size_t length = std::strlen(option);
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i] + (argv[i][0] == '-' && argv[i][1] == '-' ? 2 : 1);
        if (argv[i][0] != '-' || std::strncmp(name, option, length) != 0)
            continue;
        if (name[length] == '\0' && i + 1 < argc)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}
#endif

} // namespace

bool windowDisplayAvailable(int argc, char* argv[], QString* reason)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QString platforms = argumentAfter(argc, argv, "platform");
    if (platforms.isEmpty())
        platforms = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariable("DISPLAY").isEmpty() || !argumentAfter(argc, argv, "display").isEmpty();
    const bool wayland = !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty();
    if (platforms.isEmpty()) {
        *reason = QStringLiteral("brak ekranu (nie ustawiono DISPLAY ani WAYLAND_DISPLAY)");
        return x11 || wayland;
    }
    // Qt tries the platforms of a list in turn; one with its display will do.
    for (const QString& candidate : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = candidate.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb") ? x11 : name.startsWith(QLatin1String("wayland")) ? wayland : true)
            return true;
    }
    *reason = QStringLiteral("brak ekranu dla platformy %1 (nie ustawiono DISPLAY ani WAYLAND_DISPLAY)").arg(platforms);
    return false;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    Q_UNUSED(reason);
    return true;
#endif
}

int runWindowProgram(int argc, char* argv[], NoDisplayReport noDisplay)
{
    g_noDisplay = noDisplay;
    const QtMessageHandler previous = qInstallMessageHandler(fatalWithoutDisplay);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    QApplication::setApplicationName(QStringLiteral("norvane"));
    installQtPolishTranslation();
    // No display name: Qt would append it to the caption of every dialog and
    // message box. The main window and the error boxes carry the title themselves.
    QApplication::setWindowIcon(programIcon());
    // Wayland's taskbar finds the icon through the desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.quillmark.norvane"));

    MainWindow mainWindow;
    FolderDialog folderDialog(&mainWindow);
    PortDialog portDialog(&mainWindow);
    mainWindow.setDialogs(&folderDialog, &portDialog);

    centerOnDesktop(&mainWindow);
    mainWindow.show();
    return QApplication::exec();
}

} // namespace norvane
