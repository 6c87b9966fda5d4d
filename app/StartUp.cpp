// Start-up of the main window and the settings it keeps in the settings file.
#include "app/MainWindow.h"

#include "app/MessageBoxes.h"
#include "serial/ApplyPortSettings.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>
#include <QLineEdit>

namespace norvane {

void MainWindow::startUp()
{
    // The device behind a COM number and the settle time may be named in the
    // settings file; they are looked up afresh at every session start.
    m_serialLine.setDeviceResolver(
        [](const QString& deviceName) { return LookupPortDevice(SettingsFilePath(), deviceName); });
    m_session.setSettleSetting([] { return LookupSettleSetting(SettingsFilePath()); });

    m_engine.setRecordLogging(true);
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
    m_portSettings = loaded.port;
    for (const BadValue& bad : loaded.badValues) {
        ShowErrorBox(this, bad.message);
        m_unreadSettingKeys.append(bad.key);
    }
    m_workingFolderEdit->setText(loaded.workingFolder);
    applyPortSettings();
    resetSession();
}

void MainWindow::applyPortSettings()
{
    norvane::ApplyPortSettings(m_serialLine, m_portSettings, [this] { ShowPortSettingsError(this); });
}

void MainWindow::saveSettings()
{
    const QString path = SettingsFilePath();
    if (m_settingsFileRefused)
        throw IniWriteError(path);
    norvane::SaveSettings(path, m_portSettings, m_workingFolderEdit->text(), m_unreadSettingKeys);
}

} // namespace norvane
