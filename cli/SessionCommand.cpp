#include "cli/SessionCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/HeadlessSession.h"
#include "cli/HelpText.h"
#include "cli/SessionOptions.h"

namespace norvane::cli {

int RunSessionCommand(const QStringList& arguments)
{
    const ParsedSessionOptions parsed = ParseSessionOptions(arguments);
    if (parsed.help) {
        PrintOut(HelpText());
        return ToInt(ExitStatus::Success);
    }
    if (!parsed.options) {
        PrintErr(QStringLiteral("norvane %1: %2 Zobacz: norvane --help").arg(arguments.value(1), parsed.error));
        return ToInt(ExitStatus::UsageError);
    }
    HeadlessSession session(*parsed.options);
    return ToInt(session.run());
}

} // namespace norvane::cli
