#include "platform/FileSizeSignal.h"

namespace norvane {

// No signal stands for the limit here: the write itself fails.
void ignoreFileSizeSignal()
{
}

} // namespace norvane
