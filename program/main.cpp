#include "app/WindowProgram.h"
#include "cli/CommandLine.h"
#include "platform/FileSizeSignal.h"

#include <QString>

int main(int argc, char* argv[])
{
    norvane::ignoreFileSizeSignal();
    // A command runs without a window, and so without a display.
    if (norvane::cli::isCommandLineCall(argc, argv))
        return norvane::cli::runCommandLine(argc, argv);
    QString reason;
    if (!norvane::windowDisplayAvailable(argc, argv, &reason))
        return norvane::cli::reportNoDisplay(reason);
    return norvane::runWindowProgram(argc, argv, &norvane::cli::reportNoDisplay);
}
