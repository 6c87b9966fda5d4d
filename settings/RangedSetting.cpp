/*
 * Turns the text of an integer key into a usable number, plus a Polish status line when the text
 * is refused. A read runs from lookupSetting to chooseRangedSetting, and the two agree on one
 * signal: null text for a missing key, empty text for an empty value. The overloads without a
 * default pass on the key's own.
 */
#include "settings/RangedSetting.h"

#include "settings/IniFile.h"

namespace norvane {

RangedSetting chooseRangedSetting(const RangedKey& key, const QString& text, int defaultValue)
{
    if (text.isNull())
        return {defaultValue, QString()};
    bool ok = false;
    // On failure or overflow toInt gives 0 and clears ok, so the range alone is not enough: "abc"
    // for HeadWaitMs, whose lowest is 0, would pass as 0.
    const int value = text.toInt(&ok, 10);
    if (ok && value >= key.lowest && value <= key.highest)
        return {value, QString()};
    return {defaultValue, rejectedSettingLine(key, text, defaultValue)};
}

RangedSetting chooseRangedSetting(const RangedKey& key, const QString& text)
{
    return chooseRangedSetting(key, text, key.defaultValue);
}

QString rejectedSettingLine(const RangedKey& key, const QString& text, int usedValue)
{
    const QString section =
        key.namesSection ? QStringLiteral(" w sekcji [%1]").arg(QLatin1String(key.section)) : QString();
    // One arg() for all, so that a % in the text stays as written.
    return QStringLiteral("Nieprawidłowa wartość %1 \"%2\"%3 (dozwolone %4-%5), przyjęto %6%7")
        .arg(QLatin1String(key.name), text, section, QString::number(key.lowest), QString::number(key.highest),
             QString::number(usedValue), QLatin1String(key.unit));
}

QString lookupSetting(const QString& path, const char* section, const char* name)
{
    // No value holds a line break: this default tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    const QString value = IniFile(path).readString(QLatin1String(section), QLatin1String(name), missing);
    if (value == missing)
        return QString();
    // Null would read as a missing key and lose the rejected line.
    return value.isNull() ? QStringLiteral("") : value;
}

RangedSetting readRangedSetting(const QString& path, const RangedKey& key, int defaultValue)
{
    return chooseRangedSetting(key, lookupSetting(path, key.section, key.name), defaultValue);
}

RangedSetting readRangedSetting(const QString& path, const RangedKey& key)
{
    return readRangedSetting(path, key, key.defaultValue);
}

} // namespace norvane
