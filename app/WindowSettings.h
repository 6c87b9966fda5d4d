#pragma once

#include "lineformat/PortSettings.h"

#include <QStringList>

class QLineEdit;
class QWidget;

namespace norvane {

class FolderDialog;
class PortDialog;
class SerialLine;
class SessionDriver;

// The window's start-up and the settings it keeps in the settings file: read
// once at start-up, changed by the two dialogs, saved after each of them.
class WindowSettings {
public:
    WindowSettings(QWidget* owner, SerialLine& port, SessionDriver& session, QLineEdit* workingFolderEdit);

    // Reads the settings file (a new one where there is none) into the port
    // and the working-folder box.
    void startUp();

    // The port dialog: a confirmed choice is applied, proved by opening the
    // port once and saved only when the port opens.
    void choosePortSettings(PortDialog& dialog);
    // The folder dialog: the chosen folder becomes the working folder, and
    // the settings are saved whichever way the dialog closed.
    void chooseWorkingFolder(FolderDialog& dialog);

    // The settings in use; the next choice starts from what is held here.
    PortSettings& portSettings() { return m_portSettings; }
    const PortSettings& portSettings() const { return m_portSettings; }

private:
    void applyPortSettings();
    void save();

    QWidget* m_owner;
    SerialLine& m_port;
    SessionDriver& m_session;
    QLineEdit* m_workingFolderEdit;
    PortSettings m_portSettings;

    // What start-up found in the settings file, for the saves that follow: a
    // file that is not read is never written, and a key whose value did not
    // load keeps its text until the operator chooses serial settings.
    bool m_settingsFileRefused = false;
    QStringList m_unreadSettingKeys;
};

} // namespace norvane
