// Start-up of the main window and the settings it keeps in the settings file.
#include "app/TForm1.h"

#include "app/MessageBoxes.h"
#include "serial/ApplyPortSettings.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>
#include <QLineEdit>

namespace norvane {

void TForm1::FormCreate()
{
    // The device behind a COM number and the settle time may be named in the
    // settings file; they are looked up afresh at every session start.
    VaComm1.SetDeviceResolver(
        [](const QString& deviceName) { return LookupPortDevice(SettingsFilePath(), deviceName); });
    Session.setSettleSetting([] { return LookupSettleSetting(SettingsFilePath()); });

    Engine.RecordLogging = true;
    const QString path = SettingsFilePath();
    const QString defaultFolder = DefaultWorkingFolder();
    if (!QFileInfo::exists(path))
        CreateDefaultSettings(path, defaultFolder);
    // Such a file reads as holding no key; no save of this run may replace it
    // with those defaults.
    if (!SettingsFileAcceptable(path)) {
        m_settingsFileRefused = true;
        ShowSettingsFileRefused(this, path);
    }
    const LoadedSettings loaded = LoadSettings(path, defaultFolder);
    PortSettings = loaded.port;
    for (const BadValue& bad : loaded.badValues) {
        ShowErrorBox(this, bad.message);
        m_unreadSettingKeys.append(bad.key);
    }
    txtOutputDir->setText(loaded.workingFolder);
    ApplyPortSettings();
    ToolButton4Click();
}

void TForm1::ApplyPortSettings()
{
    norvane::ApplyPortSettings(VaComm1, PortSettings, [this] { ShowPortSettingsError(this); });
}

void TForm1::SaveSettings()
{
    const QString path = SettingsFilePath();
    if (m_settingsFileRefused)
        throw IniWriteError(path);
    norvane::SaveSettings(path, PortSettings, txtOutputDir->text(), m_unreadSettingKeys);
}

} // namespace norvane
