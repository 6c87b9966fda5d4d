/*
 * Decides where the settings file and the working folder lie, and carries the port settings
 * between typed fields and INI text. The path functions yield the path that a caller hands to the
 * other functions, which keep nothing between calls and build their own IniFile from it. Loading
 * passes the numeric texts from readString through strToInt and falls back key by key. Saving goes
 * the other way with one writeString per key, and each of those replaces the whole file.
 */
#include "settings/SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/InstallLocation.h"
#include "settings/StrToInt.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace norvane {

namespace {

const QString kFileName = QStringLiteral("kestro.ini");

const QString kCom = QStringLiteral("Com");
const QString kPortNo = QStringLiteral("PortNo");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kDataBits = QStringLiteral("DataBits");
const QString kParity = QStringLiteral("Parity");
const QString kStopBits = QStringLiteral("StopBits");
const QString kSettings = QStringLiteral("Settings");
const QString kDefaultDir = QStringLiteral("DefaultDir");
const QString kPorts = QStringLiteral("Ports");

// Kept as text because they are both written to a new file and handed to readString as its
// default. The numeric ones must convert with strToInt: loadSettings converts them inside its
// catch block, where a second ConvertError would escape to the caller.
const QString kDefaultPortNo = QStringLiteral("1");
const QString kDefaultBaudRate = QStringLiteral("19200");
const QString kDefaultDataBits = QStringLiteral("8");
const QString kDefaultParity = QStringLiteral("E");
const QString kDefaultStopBits = QStringLiteral("1");

// The one place that names the separator of folder texts.
QChar separator()
{
    return QDir::separator();
}

QString withTrailingSeparator(const QString& folder)
{
    // Converted first, so that the check below looks for the same separator: "/home/ann" becomes
    // "/home/ann/", while "/" stays as it is.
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
    // The location depends on the application's name, which therefore has to be set before this
    // call. The folder is made here because IniFile creates a missing file but not its folder.
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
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
    return withTrailingSeparator(installed ? QDir::homePath() : exeDir);
}

QString defaultWorkingFolder()
{
    return defaultWorkingFolder(QCoreApplication::applicationDirPath(), runsInstalled());
}

QString workingFolderText(const QString& folderWithSeparator)
{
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
    // Keys already in the file would be overwritten. In a new file the first write adds the [Com]
    // header and later ones insert after the section's last key, so the call order becomes the
    // file order.
    IniFile ini(path);
    ini.writeString(kCom, kPortNo, kDefaultPortNo);
    ini.writeString(kCom, kBaudRate, kDefaultBaudRate);
    ini.writeString(kCom, kDataBits, kDefaultDataBits);
    ini.writeString(kCom, kParity, kDefaultParity);
    ini.writeString(kCom, kStopBits, kDefaultStopBits);
    ini.writeString(kSettings, kDefaultDir, defaultFolderWithSeparator);
}

LoadedSettings loadSettings(const QString& path, const QString& defaultFolderWithSeparator)
{
    const IniFile ini(path);
    LoadedSettings loaded;
    // A missing key yields defaultText, which converts without a complaint. "PortNo=abc" and also
    // "PortNo=" fail in strToInt: the key goes into badValues and the field gets 1.
    const auto readInteger = [&](const QString& key, const QString& defaultText) {
        const QString text = ini.readString(kCom, key, defaultText);
        try {
            return strToInt(text);
        } catch (const ConvertError& error) {
            loaded.badValues.append({key, QString::fromUtf8(error.what())});
            return strToInt(defaultText);
        }
    };
    loaded.port.portNo = readInteger(kPortNo, kDefaultPortNo);
    loaded.port.baudRate = readInteger(kBaudRate, kDefaultBaudRate);
    loaded.port.dataBits = readInteger(kDataBits, kDefaultDataBits);
    // Taken as written, without a check, so "Parity=" loads as the empty text and not as "E".
    loaded.port.parity = ini.readString(kCom, kParity, kDefaultParity);
    loaded.port.stopBits = readInteger(kStopBits, kDefaultStopBits);

    loaded.workingFolder =
        workingFolderText(ini.readString(kSettings, kDefaultDir, defaultFolderWithSeparator));
    return loaded;
}

void saveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder, const QStringList& keep)
{
    IniFile ini(path);
    // Compares the key name alone, in its exact case and without the section. The keys in
    // LoadedSettings::badValues are these same constants, so they can be passed on as keep.
    const auto write = [&](const QString& section, const QString& key, const QString& value) {
        if (!keep.contains(key))
            ini.writeString(section, key, value);
    };
    write(kCom, kPortNo, QString::number(settings.portNo));
    write(kCom, kBaudRate, QString::number(settings.baudRate));
    write(kCom, kDataBits, QString::number(settings.dataBits));
    write(kCom, kParity, settings.parity);
    write(kCom, kStopBits, QString::number(settings.stopBits));
    write(kSettings, kDefaultDir, workingFolder);
}

QString lookupPortDevice(const QString& path, const QString& deviceName)
{
    return IniFile(path).readString(kPorts, deviceName, QString());
}

void savePortDevice(const QString& path, const QString& deviceName, const QString& device)
{
    IniFile file(path);
    // Removing an absent key writes nothing, so this neither creates the file nor adds a [Ports]
    // section.
    if (device.isEmpty())
        file.removeKey(kPorts, deviceName);
    else
        file.writeString(kPorts, deviceName, device);
}

QString lookupPortsSetting(const QString& path, const QString& key)
{
    // No value holds a line break: this default tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    const QString value = IniFile(path).readString(kPorts, key, missing);
    if (value == missing)
        return QString();
    // Callers tell a missing key by isNull(), so an empty value must come back as a text that is
    // empty but not null.
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace norvane
