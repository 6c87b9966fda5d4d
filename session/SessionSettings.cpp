/*
 * Gathers what the settings file gives a session into one struct, and has the port look its
 * devices up in such a file.
 */
#include "session/SessionSettings.h"

#include "serial/SerialLine.h"

#include <QDir>
#include <QFileInfo>

namespace norvane {

SessionSettings loadSessionSettings()
{
    SessionSettings settings;
    settings.path = settingsFilePath();
    // A file that does not exist is not refused; the flag needs something at the path that
    // settingsFileAcceptable() turns down.
    settings.fileRefused = QFileInfo::exists(settings.path) && !settingsFileAcceptable(settings.path);
    LoadedSettings loaded = loadSettings(settings.path, defaultWorkingFolder());
    settings.port = loaded.port;
    settings.workingFolder = loaded.workingFolder;
    settings.badValues = loaded.badValues;
    return settings;
}

void lookUpInSettingsFile(const QString& path, SerialLine& port)
{
    // The path is captured by copy, since the resolver is called after this function has returned.
    port.setDeviceResolver([path](const QString& deviceName) { return lookupPortDevice(path, deviceName); });
}

QString settingsFileRefusedText(const QString& path)
{
    return QStringLiteral("Plik ustawień %1 jest za duży lub nie jest zwykłym plikiem; przyjęto ustawienia domyślne.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace norvane
