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
    const QString defaultFolder = DefaultWorkingFolder(path);
    if (!QFileInfo::exists(path))
        CreateDefaultSettings(path, defaultFolder);
    const QString workingFolder = LoadSettings(path, PortSettings, defaultFolder);
    txtOutputDir->setText(workingFolder);
    ApplyPortSettings();
    ToolButton4Click();
}

void TForm1::ApplyPortSettings()
{
    norvane::ApplyPortSettings(VaComm1, PortSettings, [this] { ShowPortSettingsError(this); });
}

void TForm1::SaveSettings()
{
    norvane::SaveSettings(SettingsFilePath(), PortSettings, txtOutputDir->text());
}

} // namespace norvane
