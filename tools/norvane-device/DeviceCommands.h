#pragma once

#include "tools/norvane-device/DeviceOptions.h"

#include <QTextStream>

namespace norvane::device {

// The two commands of norvane-device. Each reports progress and errors on
// err and the summary on out, and returns the exit status (ExitStatus).
int runSave(const DeviceOptions &options, QTextStream &out, QTextStream &err);
int runLoad(const DeviceOptions &options, QTextStream &out, QTextStream &err);

} // namespace norvane::device
