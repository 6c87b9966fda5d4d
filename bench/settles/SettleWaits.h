#pragma once

#include "tools/norvane-device/DeviceFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvane::bench {

// The settle waits that the program's rule asks for in one session on a line
// that pauses inside no message for as long as the settle time: one for each
// device message whose whole count waits for quiet in its state (a lone EOT
// in state 1, a frame of 3 to 5 bytes, the write session's closing two bytes,
// ...). The device's messages of the session are played whole through the
// baseline responder, each answered as a correct PC answers it. Nothing, with
// the reason in error, when the session does not come to its end that way.

// A read session that saves files (their messages as the device sends them).
std::optional<int> readSessionSettleWaits(const QList<device::DeviceFile>& files, QString* error);

// A write session that asks the data files of folder for names, in turn.
std::optional<int> writeSessionSettleWaits(const QString& folder, const QStringList& names, QString* error);

} // namespace norvane::bench
