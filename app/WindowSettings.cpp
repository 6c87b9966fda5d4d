#include "app/WindowSettings.h"

#include "app/CenterOnDesktop.h"
#include "app/FolderDialog.h"
#include "app/MessageBoxes.h"
#include "app/PortDialog.h"
#include "lineformat/LineValues.h"
#include "serial/ApplyPortSettings.h"
#include "serial/SerialLine.h"
#include "session/PortOpening.h"
#include "session/SessionDriver.h"
#include "session/SessionSettings.h"
#include "settings/SettingsFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMap>

#include <exception>
#include <optional>

namespace norvane {

WindowSettings::WindowSettings(QWidget* owner, SerialLine& port, SessionDriver& session, QLineEdit* workingFolderEdit)
    : m_owner(owner)
    , m_port(port)
    , m_session(session)
    , m_workingFolderEdit(workingFolderEdit)
{
}

void WindowSettings::startUp()
{
    const QString path = settingsFilePath();
    lookUpInSettingsFile(path, m_port);
    const QString defaultFolder = defaultWorkingFolder();
#ifndef Q_OS_WIN
    // The box opens with a Windows drive; should the settings file not be
    // created below, it shows the platform's default working folder instead.
    m_workingFolderEdit->setText(workingFolderText(defaultFolder));
#endif
    // The window, unlike the command line, starts a settings file where there is none.
    if (!QFileInfo::exists(path))
        createDefaultSettings(path, defaultFolder);
    const SessionSettings loaded = loadSessionSettings();
    // Such a file reads as holding no key; no save of this run may replace it
    // with those defaults.
    if (loaded.fileRefused) {
        m_settingsFileRefused = true;
        showSettingsFileRefused(m_owner, path);
    }
    m_portSettings = loaded.port;
    for (const BadValue& bad : loaded.badValues) {
        showErrorBox(m_owner, bad.message);
        m_unreadSettingKeys.append(bad.key);
    }
    m_workingFolderEdit->setText(loaded.workingFolder);
    applyPortSettings();
}

void WindowSettings::applyPortSettings()
{
    norvane::applyPortSettings(m_port, m_portSettings, [this] { showPortSettingsError(m_owner); });
}

void WindowSettings::save()
{
    const QString path = settingsFilePath();
    if (m_settingsFileRefused)
        throw IniWriteError(path);
    saveSettings(path, m_portSettings, m_workingFolderEdit->text(), m_unreadSettingKeys);
}

void WindowSettings::choosePortSettings(PortDialog& dialog)
{
    // Cancel, also after a choice that failed its test, leaves everything as
    // it was before the first showing: the settings, and the devices of the
    // settings file, which every open looks up.
    const PortSettings before = m_portSettings;
    const QStringList unreadBefore = m_unreadSettingKeys;
    const QString path = settingsFilePath();
    const SerialLine::DeviceResolver fromFile = [path](const QString& name) { return lookupPortDevice(path, name); };
    QMap<int, QString> mappings;
    for (int number : PortNumbers) {
        const QString device = lookupPortDevice(path, comPortName(number));
        if (!device.isEmpty())
            mappings.insert(number, device);
    }
    dialog.setPortMappings(mappings);
    bool chosen = false;
    for (;;) {
        dialog.setPortSettings(m_portSettings);
        centerOnDesktop(&dialog);
        if (dialog.exec() != QDialog::Accepted) {
            if (chosen) {
                m_portSettings = before;
                m_unreadSettingKeys = unreadBefore;
                m_port.setDeviceResolver(fromFile);
                applyPortSettings();
            }
            break;
        }
        chosen = true;
        // The operator's choice replaces what the settings file held.
        m_unreadSettingKeys.clear();
        m_portSettings = dialog.portSettings();
        // The test opens the device chosen for the number, before the file names it.
        const QString comName = comPortName(m_portSettings.portNo);
        const bool knownPort = isKnownPortNumber(m_portSettings.portNo);
        const QString device = dialog.chosenDevice();
        if (knownPort) {
            m_port.setDeviceResolver([fromFile, comName, device](const QString& name) {
                return name == comName ? device : fromFile(name);
            });
        }
        applyPortSettings();
        // The cause of a port that did not open; a failed save has none.
        std::optional<QString> failure;
        try {
            m_port.open();
            save();
            if (knownPort)
                savePortDevice(path, comName, device);
            m_port.setDeviceResolver(fromFile);
        } catch (const std::exception& error) {
            failure = portOpenFailure(error).reason;
        }
        if (!failure)
            break;
        // The operator chooses again; the lists show the settings just chosen.
        showPortSettingsError(m_owner, *failure);
    }
    if (m_port.isOpen())
        m_port.close();
}

void WindowSettings::chooseWorkingFolder(FolderDialog& dialog)
{
    // The tree opens at the folder in use, so that OK on an untouched dialog
    // keeps it; with no folder selected there is nothing to change it to.
    dialog.revealFolder(m_workingFolderEdit->text());
    centerOnDesktop(&dialog);
    if (dialog.exec() == QDialog::Accepted) {
        const QString chosen = dialog.selectedPath();
        if (!chosen.isEmpty())
            m_workingFolderEdit->setText(chosen);
    }
    save();
}

} // namespace norvane
