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

const QString kDefaultPortNo = QStringLiteral("1");
const QString kDefaultBaudRate = QStringLiteral("19200");
const QString kDefaultDataBits = QStringLiteral("8");
const QString kDefaultParity = QStringLiteral("E");
const QString kDefaultStopBits = QStringLiteral("1");

// The one place that names the separator of folder texts.
QChar Separator()
{
    return QDir::separator();
}

QString WithTrailingSeparator(const QString& folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    return native.endsWith(Separator()) ? native : native + Separator();
}

QString InFolder(const QString& folder)
{
    return QDir(folder).filePath(kFileName);
}

} // namespace

QString SettingsFilePath(const QString& exeDir, bool installed)
{
    if (!installed)
        return InFolder(exeDir);
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (userFolder.isEmpty())
        return InFolder(exeDir);
    // A folder that cannot be made shows up as the write error of the first save.
    QDir().mkpath(userFolder);
    return InFolder(userFolder);
}

QString SettingsFilePath()
{
    return SettingsFilePath(QCoreApplication::applicationDirPath(), RunsInstalled());
}

QString DefaultWorkingFolder(const QString& exeDir, bool installed)
{
    return WithTrailingSeparator(installed ? QDir::homePath() : exeDir);
}

QString DefaultWorkingFolder()
{
    return DefaultWorkingFolder(QCoreApplication::applicationDirPath(), RunsInstalled());
}

bool SettingsFileAcceptable(const QString& path)
{
    return IniFile(path).Acceptable();
}

void CreateDefaultSettings(const QString& path, const QString& defaultFolderWithSeparator)
{
    IniFile ini(path);
    ini.WriteString(kCom, kPortNo, kDefaultPortNo);
    ini.WriteString(kCom, kBaudRate, kDefaultBaudRate);
    ini.WriteString(kCom, kDataBits, kDefaultDataBits);
    ini.WriteString(kCom, kParity, kDefaultParity);
    ini.WriteString(kCom, kStopBits, kDefaultStopBits);
    ini.WriteString(kSettings, kDefaultDir, defaultFolderWithSeparator);
}

LoadedSettings LoadSettings(const QString& path, const QString& defaultFolderWithSeparator)
{
    const IniFile ini(path);
    LoadedSettings loaded;
    const auto readInteger = [&](const QString& key, const QString& defaultText) {
        const QString text = ini.ReadString(kCom, key, defaultText);
        try {
            return StrToInt(text);
        } catch (const ConvertError& error) {
            loaded.badValues.append({key, QString::fromUtf8(error.what())});
            return StrToInt(defaultText);
        }
    };
    loaded.port.PortNo = readInteger(kPortNo, kDefaultPortNo);
    loaded.port.BaudRate = readInteger(kBaudRate, kDefaultBaudRate);
    loaded.port.DataBits = readInteger(kDataBits, kDefaultDataBits);
    loaded.port.Parity = ini.ReadString(kCom, kParity, kDefaultParity);
    loaded.port.StopBits = readInteger(kStopBits, kDefaultStopBits);

    loaded.workingFolder = ini.ReadString(kSettings, kDefaultDir, defaultFolderWithSeparator);
    // One trailing separator goes, but not the root's own.
    if (loaded.workingFolder.endsWith(Separator()) && loaded.workingFolder != Separator())
        loaded.workingFolder.chop(1);
    return loaded;
}

void SaveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder, const QStringList& keep)
{
    IniFile ini(path);
    const auto write = [&](const QString& section, const QString& key, const QString& value) {
        if (!keep.contains(key))
            ini.WriteString(section, key, value);
    };
    write(kCom, kPortNo, QString::number(settings.PortNo));
    write(kCom, kBaudRate, QString::number(settings.BaudRate));
    write(kCom, kDataBits, QString::number(settings.DataBits));
    write(kCom, kParity, settings.Parity);
    write(kCom, kStopBits, QString::number(settings.StopBits));
    write(kSettings, kDefaultDir, workingFolder);
}

QString LookupPortDevice(const QString& path, const QString& deviceName)
{
    return IniFile(path).ReadString(kPorts, deviceName, QString());
}

QString LookupSettleSetting(const QString& path)
{
    // No value holds a line break: this default tells a missing key from an empty one.
    const QString missing = QStringLiteral("\n");
    const QString value = IniFile(path).ReadString(kPorts, QStringLiteral("SettleMs"), missing);
    if (value == missing)
        return QString();
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace norvane
