#pragma once

#include "settings/RangedSetting.h"

#include <QString>

namespace norvane {

class SerialLine;

// The integers of kestro.ini a session runs with, read once at its start.
struct SessionTuning {
    // The settle time; by default the port's line format's own.
    RangedSetting settleMs;
    RangedSetting headWaitMs;
    // The generations a read session's working folder keeps.
    RangedSetting keep;
};

// The tuning in the settings file at path for a session on port, whose line
// settings are given already.
SessionTuning readSessionTuning(const QString& path, const SerialLine& port);

} // namespace norvane
