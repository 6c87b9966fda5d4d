#include "settings/SettingsFile.h"

#include "settings/IniFile.h"
#include "settings/StrToInt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QString SettingsFilePath(const QString& exeDir, bool exeDirWritable)
{
    const QString besideExecutable = InFolder(exeDir);
    if (exeDirWritable || QFileInfo::exists(besideExecutable))
        return besideExecutable;
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (userFolder.isEmpty())
        return besideExecutable;
    // A folder that cannot be made shows up as the write error of the first save.
    QDir().mkpath(userFolder);
    return InFolder(userFolder);
}

QString SettingsFilePath()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    return SettingsFilePath(exeDir, QFileInfo(exeDir).isWritable());
}

QString DefaultWorkingFolder(const QString& settingsPath, const QString& exeDir)
{
    const bool besideExecutable =
        QDir::cleanPath(QFileInfo(settingsPath).absolutePath())
        == QDir::cleanPath(QDir(exeDir).absolutePath());
    return WithTrailingSeparator(besideExecutable ? exeDir : QDir::homePath());
}

QString DefaultWorkingFolder(const QString& settingsPath)
{
    return DefaultWorkingFolder(settingsPath, QCoreApplication::applicationDirPath());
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

QString LoadSettings(const QString& path, PortSettings& settings,
                     const QString& defaultFolderWithSeparator)
{
    const IniFile ini(path);
    settings.PortNo = StrToInt(ini.ReadString(kCom, kPortNo, kDefaultPortNo));
    settings.BaudRate = StrToInt(ini.ReadString(kCom, kBaudRate, kDefaultBaudRate));
    settings.DataBits = StrToInt(ini.ReadString(kCom, kDataBits, kDefaultDataBits));
    settings.Parity = ini.ReadString(kCom, kParity, kDefaultParity);
    settings.StopBits = StrToInt(ini.ReadString(kCom, kStopBits, kDefaultStopBits));
    QString folder = ini.ReadString(kSettings, kDefaultDir, defaultFolderWithSeparator);
    if (folder.endsWith(Separator()))
        folder.chop(1);
    return folder;
}

void SaveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder)
{
    IniFile ini(path);
    ini.WriteString(kCom, kPortNo, QString::number(settings.PortNo));
    ini.WriteString(kCom, kBaudRate, QString::number(settings.BaudRate));
    ini.WriteString(kCom, kDataBits, QString::number(settings.DataBits));
    ini.WriteString(kCom, kParity, settings.Parity);
    ini.WriteString(kCom, kStopBits, QString::number(settings.StopBits));
    ini.WriteString(kSettings, kDefaultDir, workingFolder);
}

QString LookupPortDevice(const QString& path, const QString& deviceName)
{
    return IniFile(path).ReadString(kPorts, deviceName, QString());
}

QString LookupSettleSetting(const QString& path)
{
    return IniFile(path).ReadString(kPorts, QStringLiteral("SettleMs"), QString());
}

} // namespace norvane
