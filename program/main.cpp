#include "app/WindowProgram.h"
#include "cli/CommandLine.h"

int main(int argc, char* argv[])
{
    // A command runs without a window, and so without a display.
    if (norvane::cli::isCommandLineCall(argc, argv))
        return norvane::cli::runCommandLine(argc, argv);
    return norvane::runWindowProgram(argc, argv);
}
