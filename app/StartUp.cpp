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
        [](const QString& deviceName) { return lookupPortDevice(settingsFilePath(), deviceName); });
    m_session.setSettleSetting([] { return lookupSettleSetting(settingsFilePath()); });

    m_engine.setRecordLogging(true);
    const QString path = settingsFilePath();
    const QString defaultFolder = defaultWorkingFolder();
#ifndef Q_OS_WIN
    // The box opens with a Windows drive; should the settings file not be
    // created below, it shows the platform's default working folder instead.
    m_workingFolderEdit->setText(workingFolderText(defaultFolder));
#endif
    if (!QFileInfo::exists(path))
        createDefaultSettings(path, defaultFolder);
    // Such a file reads as holding no key; no save of this run may replace it
    // with those defaults.
    if (!settingsFileAcceptable(path)) {
        m_settingsFileRefused = true;
        showSettingsFileRefused(this, path);
    }
    const LoadedSettings loaded = loadSettings(path, defaultFolder);
    m_portSettings = loaded.port;
    for (const BadValue& bad : loaded.badValues) {
        showErrorBox(this, bad.message);
        m_unreadSettingKeys.append(bad.key);
    }
    m_workingFolderEdit->setText(loaded.workingFolder);
    applyPortSettings();
    resetSession();
}

void MainWindow::applyPortSettings()
{
    norvane::applyPortSettings(m_serialLine, m_portSettings, [this] { showPortSettingsError(this); });
}

void MainWindow::saveSettings()
{
    const QString path = settingsFilePath();
    if (m_settingsFileRefused)
        throw IniWriteError(path);
    norvane::saveSettings(path, m_portSettings, m_workingFolderEdit->text(), m_unreadSettingKeys);
}

} // namespace norvane
