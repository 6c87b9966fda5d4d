/*
 * Locates the settings file and the starting working folder, and carries the port settings and the
 * working folder between that file and memory through IniFile. createDefaultSettings and
 * saveSettings both walk WrittenKeys, so that table sets which keys are written and in what order,
 * while loadSettings names its keys itself. Default folders travel with a trailing separator,
 * which loadSettings takes off. Nothing is cached between calls.
 */
#include "settings/SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/InstallLocation.h"
#include "settings/SettingsKeys.h"
#include "settings/StrToInt.h"

#include <QCoreApplication>
#include <QDir>

namespace norvane {

namespace {

const QString kFileName = QStringLiteral("kestro.ini");

QString text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// What save writes for a key of WrittenKeys.
QString savedValue(const SettingsKey& key, const PortSettings& settings, const QString& workingFolder)
{
    using namespace settingskeys;
    // Keys are told apart by address, not by name: key must be the settingskeys object itself, as
    // the pointers in WrittenKeys are. A copy, or a new key without its own branch, would fall
    // through and be saved as the working folder.
    if (&key == &PortNo)
        return QString::number(settings.portNo);
    if (&key == &BaudRate)
        return QString::number(settings.baudRate);
    if (&key == &DataBits)
        return QString::number(settings.dataBits);
    if (&key == &Parity)
        return settings.parity;
    if (&key == &StopBits)
        return QString::number(settings.stopBits);
    return workingFolder;
}

// The one place that names the separator of folder texts.
QChar separator()
{
    return QDir::separator();
}

QString withTrailingSeparator(const QString& folder)
{
    // Converted first, so that the test below sees the platform's separator: on Windows "D:/data/"
    // becomes "D:\data\" and gains no second one.
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(separator()) ? native : native + separator();
}

QString inFolder(const QString& folder)
{
    return QDir(folder).filePath(kFileName);
}

} // namespace

QString settingsFilePath(const QString& exeDir, bool installed)
{
    if (!installed)
        return inFolder(exeDir);
    // Qt gives an empty text when it can determine no such location; the file then stays beside
    // the executable, as for a program that is not installed.
    const QString userFolder = userSettingsFolder();
    if (userFolder.isEmpty())
        return inFolder(exeDir);
    // A folder that cannot be made shows up as the write error of the first save.
    QDir().mkpath(userFolder);
    return inFolder(userFolder);
}

QString settingsFilePath()
{
    return settingsFilePath(QCoreApplication::applicationDirPath(), runsInstalled());
}

QString defaultWorkingFolder(const QString& exeDir, bool installed)
{
    return withTrailingSeparator(installed ? userWorkingFolder() : exeDir);
}

QString defaultWorkingFolder()
{
    return defaultWorkingFolder(QCoreApplication::applicationDirPath(), runsInstalled());
}

QString workingFolderText(const QString& folderWithSeparator)
{
    // On Linux "/home/a/" gives "/home/a", while "/" stays, since cutting it would leave an empty
    // text.
    if (folderWithSeparator.endsWith(separator()) && folderWithSeparator != separator())
        return folderWithSeparator.chopped(1);
    return folderWithSeparator;
}

bool settingsFileAcceptable(const QString& path)
{
    return IniFile(path).acceptable();
}

void createDefaultSettings(const QString& path, const QString& defaultFolderWithSeparator)
{
    IniFile ini(path);
    for (const SettingsKey* key : settingskeys::WrittenKeys)
        ini.writeString(text(key->section), text(key->name),
                        key->defaultText ? text(key->defaultText) : defaultFolderWithSeparator);
}

LoadedSettings loadSettings(const QString& path, const QString& defaultFolderWithSeparator)
{
    using namespace settingskeys;
    const IniFile ini(path);
    LoadedSettings loaded;
    const auto read = [&](const SettingsKey& key) {
        return ini.readString(text(key.section), text(key.name), text(key.defaultText));
    };
    // A missing key reads as its default text and converts without a bad value. "abc" for BaudRate
    // is recorded in badValues and gives 19200. The conversion in the handler is not caught here,
    // so the default text of an integer key must itself convert.
    const auto readInteger = [&](const SettingsKey& key) {
        try {
            return strToInt(read(key));
        } catch (const ConvertError& error) {
            loaded.badValues.append({text(key.name), QString::fromUtf8(error.what())});
            return strToInt(text(key.defaultText));
        }
    };
    loaded.port.portNo = readInteger(PortNo);
    loaded.port.baudRate = readInteger(BaudRate);
    loaded.port.dataBits = readInteger(DataBits);
    loaded.port.parity = read(Parity);
    loaded.port.stopBits = readInteger(StopBits);

    // The default passes through the same trimming as a stored folder, so callers see one form for
    // both.
    loaded.workingFolder = workingFolderText(
        ini.readString(text(DefaultDir.section), text(DefaultDir.name), defaultFolderWithSeparator));
    return loaded;
}

void saveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder, const QStringList& keep)
{
    IniFile ini(path);
    for (const SettingsKey* key : settingskeys::WrittenKeys) {
        // keep holds bare key names without a section, the form BadValue::key has; this works
        // because no two keys of WrittenKeys share a name.
        if (!keep.contains(text(key->name)))
            ini.writeString(text(key->section), text(key->name), savedValue(*key, settings, workingFolder));
    }
}

QString lookupPortDevice(const QString& path, const QString& deviceName)
{
    return IniFile(path).readString(text(settingskeys::PortsSection), deviceName, QString());
}

void savePortDevice(const QString& path, const QString& deviceName, const QString& device)
{
    IniFile file(path);
    if (device.isEmpty())
        file.removeKey(text(settingskeys::PortsSection), deviceName);
    else
        file.writeString(text(settingskeys::PortsSection), deviceName, device);
}

} // namespace norvane
