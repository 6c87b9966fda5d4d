/*
 * Runs one read or write session from the command line: parseSessionOptions judges the arguments,
 * and a HeadlessSession is built only when they are good. Help must be tested first, because a
 * help request leaves options empty too, without an error text.
 */
#include "cli/SessionCommand.h"

#include "cli/ErrorPrefix.h"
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
        printErr(commandErrorPrefix(arguments.value(1)) + parsed.error + QStringLiteral(" Zobacz: norvane --help"));
        return toInt(ExitStatus::UsageError);
    }
    HeadlessSession session(*parsed.options);
    return toInt(session.run());
}

} // namespace norvane::cli
