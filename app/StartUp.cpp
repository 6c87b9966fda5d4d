// Start-up of the main window and the settings it keeps in the settings file.
#include "app/MainWindow.h"

#include "app/MessageBoxes.h"
#include "serial/ApplyPortSettings.h"
#include "session/SessionSettings.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>
#include <QLineEdit>

namespace norvane {

void MainWindow::startUp()
{
    // The device behind a COM number and the settle time may be named in the
    // settings file; they are looked up afresh at every session start.
    m_engine.setRecordLogging(true);
    const QString path = settingsFilePath();
    lookUpInSettingsFile(path, m_serialLine, m_session);
    // The window, unlike the command line, starts a settings file where there is none.
    if (!QFileInfo::exists(path))
        createDefaultSettings(path, defaultWorkingFolder());
    const SessionSettings loaded = loadSessionSettings();
    // Such a file reads as holding no key; no save of this run may replace it
    // with those defaults.
    if (loaded.fileRefused) {
        m_settingsFileRefused = true;
        showSettingsFileRefused(this, path);
    }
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
