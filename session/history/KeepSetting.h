#pragma once

#include <QString>

namespace norvane::history {

inline constexpr int DefaultKeep = 30;
inline constexpr int HighestKeep = 1000;

// How many generations a folder keeps: [History] Keep of kestro.ini, read at
// every session start and never written. 0 makes no new generation and
// removes none.
struct KeepSetting {
    int keep = DefaultKeep;
    // For a value outside 0..1000 or not a number: the status line that says
    // the default is used instead; empty otherwise.
    QString rejectedLine;
};

KeepSetting readKeepSetting(const QString& settingsPath);
// The same for the text of the key, or a null text when it is missing.
KeepSetting chooseKeepSetting(const QString& value);

} // namespace norvane::history
