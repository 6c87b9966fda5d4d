/*
 * Parses the command line, runs the chosen command and passes its result on as the process exit
 * status.
 */
#include "tools/norvane-device/DeviceCommands.h"
#include "tools/norvane-device/DeviceOptions.h"
#include "tools/norvane-device/ExitStatus.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace norvane::device;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    // Checked first, so a help request succeeds even when no options were parsed.
    if (parsed.help) {
        out << helpText();
        return Success;
    }
    if (!parsed.options) {
        err << "norvane-device: " << parsed.error << Qt::endl
            << "Try 'norvane-device --help'." << Qt::endl;
        return BadOptions;
    }
    const DeviceOptions &options = *parsed.options;
    // Every command other than Save goes to runLoad, so a new one needs its own branch here.
    return options.command == Command::Save ? runSave(options, out, err) : runLoad(options, out, err);
}
