/*
 * Reads Keep from the settings and falls back to the default, silently for a missing key and with
 * a status line for a bad value.
 */
#include "session/history/KeepSetting.h"

#include "settings/IniFile.h"

namespace norvane::history {

KeepSetting readKeepSetting(const QString& settingsPath)
{
    return chooseKeepSetting(
        IniFile(settingsPath).readString(QStringLiteral("History"), QStringLiteral("Keep"), QString()));
}

KeepSetting chooseKeepSetting(const QString& value)
{
    if (value.isNull())
        return {};
    bool ok = false;
    const int keep = value.toInt(&ok, 10);
    // toInt() returns 0 on failure, which is itself a valid Keep, so ok is tested too: "0" gives
    // 0, while "abc" and "1001" give 30.
    if (ok && keep >= 0 && keep <= HighestKeep)
        return KeepSetting{keep, QString()};
    return KeepSetting{DefaultKeep, QStringLiteral("Nieprawidłowa wartość Keep \"%1\" w sekcji [History] (dozwolone 0-%2), "
                                                   "przyjęto %3")
                                        .arg(value)
                                        .arg(HighestKeep)
                                        .arg(DefaultKeep)};
}

} // namespace norvane::history
