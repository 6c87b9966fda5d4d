#include "cli/CommandLine.h"

#include "cli/CommandOptions.h"
#include "cli/ErrorPrefix.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/HistoryCommand.h"
#include "cli/PortsCommand.h"
#include "cli/SessionCommand.h"
#include "platform/Console.h"
#include "session/QtPolishTranslation.h"

#include <QCoreApplication>

#include <QStringList>

#include <cstring>
#include <string>

namespace norvane::cli {

namespace {

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") || argument == QLatin1String("help");
}

// Qt's own options of a window program, as QGuiApplication and QApplication
// take them (with one dash or two); the first ones take a value, given as the
// next argument (after "=" too for the two style options).
const char* const WindowOptionsWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                              "qwindowgeometry", "qwindowicon", "qwindowtitle", "display",
                                              "geometry", "style", "stylesheet", "session"};
const char* const WindowFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its dashes and any "=value"; empty for no option.
std::string optionName(const char* argument)
{
    if (argument[0] != '-')
        return {};
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    const char* equals = std::strchr(name, '=');
    return equals ? std::string(name, equals) : std::string(name);
}

// Whether every argument is one of Qt's window options, each with its value.
bool onlyWindowOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string name = optionName(argv[i]);
        bool known = false;
        for (const char* option : WindowOptionsWithValue) {
            if (name == option) {
                known = true;
                const bool joined = std::strchr(argv[i], '=') != nullptr;
                if (joined && name != "style" && name != "stylesheet")
                    return false;
                if (!joined && ++i >= argc)
                    return false;
            }
        }
        for (const char* flag : WindowFlags)
            known = known || name == flag;
        if (!known)
            return false;
    }
    return true;
}

int usageError(const QString& message)
{
    printErr(commandErrorPrefix({}) + message);
    printErr(QString());
    printErr(usageText().trimmed());
    return toInt(ExitStatus::UsageError);
}

} // namespace

bool isCommandLineCall(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    const char* first = argv[1];
    return first[0] != '-' || std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0
           || std::strcmp(first, "--version") == 0 || !onlyWindowOptions(argc, argv);
}

int reportNoDisplay(const QString& reason)
{
    printErr(commandErrorPrefix({}) + QStringLiteral("nie można pokazać okna programu: %1.").arg(reason));
    printErr(QStringLiteral("Bez okna pliki z urządzenia odbiera polecenie \"norvane read\", a wysyła do niego "
                            "\"norvane write\" (zobacz: norvane --help)."));
    return toInt(ExitStatus::NoDisplay);
}

namespace {

// An option where the command should stand: one of the commands' own, given
// before its command or without one, or one nobody knows.
int optionWithoutCommand(const QString& option)
{
    const QString name = option.section(QLatin1Char('='), 0, 0);
    if (commandOptionNames().contains(name))
        return usageError(QStringLiteral("opcja \"%1\" należy do polecenia: podaj polecenie przed nią, "
                                         "np. norvane read %1 ...").arg(name));
    return usageError(unknownOptionText(name));
}

} // namespace

int runCommandLine(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The same name as the window's: the same settings file and session log.
    QCoreApplication::setApplicationName(QStringLiteral("norvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));
    installQtPolishTranslation();

    const QStringList arguments = QCoreApplication::arguments();
    const QString command = arguments.value(1);
    if (isHelp(command)) {
        printOut(helpText());
        return toInt(ExitStatus::Success);
    }
    if (command == QLatin1String("--version")) {
        printOut(versionText());
        return toInt(ExitStatus::Success);
    }
    if (command == QLatin1String("read") || command == QLatin1String("write"))
        return runSessionCommand(arguments);
    if (command == QLatin1String("ports"))
        return runPortsCommand(arguments);
    if (command == QLatin1String("history"))
        return runHistoryCommand(arguments);
    if (command == QLatin1String("restore"))
        return runRestoreCommand(arguments);
    if (command == QLatin1String("verify"))
        return runVerifyCommand(arguments);
    if (command.startsWith(QLatin1Char('-')))
        return optionWithoutCommand(command);
    printErr(commandErrorPrefix({}) + QStringLiteral("nieznane polecenie \"%1\". Zobacz: norvane --help").arg(command));
    return toInt(ExitStatus::UsageError);
}

} // namespace norvane::cli
