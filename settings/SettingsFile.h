#pragma once

#include "serial/PortSettings.h"
#include "settings/IniFile.h"   // IniWriteError
#include "settings/StrToInt.h"  // ConvertError

#include <QString>

namespace norvane {

// The settings file "kestro.ini": sections Com (PortNo, BaudRate, DataBits,
// Parity, StopBits) and Settings (DefaultDir), plus the section Ports that the
// user may add to name the device behind a COM number and that the program
// only reads. Every function opens the file anew for each key it reads or
// writes. Folder texts use the platform's separator ("/" on Linux).

// The settings file beside the executable in exeDir. Where that folder is not
// writable and holds no settings file yet, the user's own one in the
// application's configuration folder, which is created when missing.
QString SettingsFilePath(const QString& exeDir, bool exeDirWritable);
// The same for the running executable's folder and its actual writability.
QString SettingsFilePath();

// The working folder a new settings file starts with, ending in the separator:
// exeDir when the settings file lies in it, else the user's home folder.
QString DefaultWorkingFolder(const QString& settingsPath, const QString& exeDir);
// The same for the running executable's folder.
QString DefaultWorkingFolder(const QString& settingsPath);

// Writes the six default keys, Com first and then Settings, one write each;
// DefaultDir takes defaultFolderWithSeparator. The caller does this only when
// no file exists at path. Raises IniWriteError.
void CreateDefaultSettings(const QString& path, const QString& defaultFolderWithSeparator);

// Reads the five serial settings into `settings`, each member stored as soon
// as its key has been read and converted, then DefaultDir (defaulting to
// defaultFolderWithSeparator) and returns it less one trailing separator: the
// working folder. A value that is not an integer raises ConvertError and
// leaves the members read before it set and the rest untouched; DefaultDir is
// then not read. Missing keys take their defaults; the file is never written.
QString LoadSettings(const QString& path, PortSettings& settings,
                     const QString& defaultFolderWithSeparator);

// Writes all six keys: the integers as decimal text, Parity and the working
// folder exactly as given. Every other line of the file is kept. Raises
// IniWriteError, leaving the keys written before the failing one in the file.
void SaveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder);

// The device configured for a port name such as "COM1": the value of that key
// in section Ports, or the empty text when the key, the section or the file is
// missing (or the value is empty).
QString LookupPortDevice(const QString& path, const QString& deviceName);

// The key SettleMs of section Ports as written, or the empty text when it,
// the section or the file is missing. Read at every open, never written.
QString LookupSettleSetting(const QString& path);

} // namespace norvane
