#include "cli/CommandLine.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "cli/HistoryCommand.h"
#include "cli/PortsCommand.h"
#include "cli/SessionCommand.h"

#include <QCoreApplication>

#include <cstring>

namespace norvane::cli {

namespace {

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h") || argument == QLatin1String("help");
}

} // namespace

bool isCommandLineCall(int argc, char* argv[])
{
    if (argc < 2)
        return false;
    const char* first = argv[1];
    return first[0] != '-' || std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0
           || std::strcmp(first, "--version") == 0;
}

int runCommandLine(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    // The same name as the window's: the same settings file and session log.
    QCoreApplication::setApplicationName(QStringLiteral("norvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NORVANE_VERSION));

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
    printErr(QStringLiteral("norvane: nieznane polecenie \"%1\". Zobacz: norvane --help").arg(command));
    return toInt(ExitStatus::UsageError);
}

} // namespace norvane::cli
