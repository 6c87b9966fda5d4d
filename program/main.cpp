#include "app/WindowProgram.h"
#include "cli/CommandLine.h"

#include <QString>

#include <csignal>

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // A write past the file-size limit must fail with EFBIG, reported as a
    // full disk is, rather than end the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // A command runs without a window, and so without a display.
    if (norvane::cli::isCommandLineCall(argc, argv))
        return norvane::cli::runCommandLine(argc, argv);
    QString reason;
    if (!norvane::windowDisplayAvailable(argc, argv, &reason))
        return norvane::cli::reportNoDisplay(reason);
    return norvane::runWindowProgram(argc, argv, &norvane::cli::reportNoDisplay);
}
