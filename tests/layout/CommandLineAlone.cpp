// The commands as an executable of their own, without the windows: it shows
// what a build of the command line alone links.
#include "cli/CommandLine.h"

int main(int argc, char* argv[])
{
    return norvane::cli::runCommandLine(argc, argv);
}
