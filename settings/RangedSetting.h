#pragma once

#include "settings/SettingsKeys.h"

#include <QString>

namespace norvane {

// An integer key of kestro.ini as a session uses it.
struct RangedSetting {
    int value = 0;
    // For a value given but not a whole number in the key's range: the
    // status line that says the default is used instead; empty otherwise.
    QString rejectedLine;

    bool accepted() const { return rejectedLine.isEmpty(); }
};

// The rule of every ranged key: a null text (the key is missing) gives the
// default; a whole decimal number from lowest to highest gives itself;
// anything else, the empty text included, gives the default and its
// rejected line.
RangedSetting chooseRangedSetting(const RangedKey& key, const QString& text, int defaultValue);
RangedSetting chooseRangedSetting(const RangedKey& key, const QString& text);

// "Nieprawidłowa wartość SettleMs "TEXT" (dozwolone 1-500), przyjęto 50 ms";
// a key that names its section says it after the text: "... "TEXT" w sekcji
// [History] (dozwolone 0-1000), przyjęto 30".
QString rejectedSettingLine(const RangedKey& key, const QString& text, int usedValue);

// The key's text in the file at path, as written (an empty value as the
// empty text), or a null text when it, its section or the file is missing.
// The file is never written.
QString lookupSetting(const QString& path, const char* section, const char* name);

// The key read from the file at path by the rule.
RangedSetting readRangedSetting(const QString& path, const RangedKey& key, int defaultValue);
RangedSetting readRangedSetting(const QString& path, const RangedKey& key);

} // namespace norvane
