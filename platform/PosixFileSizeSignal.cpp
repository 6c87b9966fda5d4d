#include "platform/FileSizeSignal.h"

#include <csignal>

namespace norvane {

void ignoreFileSizeSignal()
{
    // The write then fails with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace norvane
