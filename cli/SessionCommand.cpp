#include "cli/SessionCommand.h"

#include "cli/ExitStatus.h"
#include "cli/HeadlessSession.h"
#include "cli/HelpText.h"
#include "cli/SessionOptions.h"
#include "platform/Console.h"

namespace norvane::cli {

int runSessionCommand(const QStringList& arguments)
{
    const ParsedSessionOptions parsed = parseSessionOptions(arguments);
    if (parsed.help) {
        printOut(commandHelpText(arguments.value(1)));
        return toInt(ExitStatus::Success);
    }
    if (!parsed.options) {
        printErr(QStringLiteral("norvane %1: %2 Zobacz: norvane --help").arg(arguments.value(1), parsed.error));
        return toInt(ExitStatus::UsageError);
    }
    HeadlessSession session(*parsed.options);
    return toInt(session.run());
}

} // namespace norvane::cli
