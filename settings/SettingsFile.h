#pragma once

#include "lineformat/PortSettings.h"
#include "settings/IniFile.h"   // IniWriteError

#include <QList>
#include <QString>
#include <QStringList>

namespace norvane {

// The settings file "kestro.ini": sections Com (PortNo, BaudRate, DataBits,
// Parity, StopBits) and Settings (DefaultDir), plus the section Ports that the
// user may add to name the device behind a COM number and that the program
// only reads. Every function opens the file anew for each key it reads or
// writes. Folder texts use the platform's separator ("/" on Linux).

// The settings file. An installed program (runsInstalled()) uses the user's
// own, in userSettingsFolder(), which is created when missing; any other
// keeps it beside the executable in exeDir.
QString settingsFilePath(const QString& exeDir, bool installed);
// The same for the running executable.
QString settingsFilePath();

// The working folder a new settings file starts with, ending in the separator:
// userWorkingFolder() for an installed program, else exeDir.
QString defaultWorkingFolder(const QString& exeDir, bool installed);
// The same for the running executable.
QString defaultWorkingFolder();

// A folder text as the working-folder box shows it: one trailing separator
// removed, but not the root's own.
QString workingFolderText(const QString& folderWithSeparator);

// False when something is at path that the program neither reads nor writes
// (a file over IniFile::MaxFileSize, a folder, a FIFO, a link to a device):
// every key then reads as missing and every write fails.
bool settingsFileAcceptable(const QString& path);

// Writes the six default keys, Com first and then Settings, one write each;
// DefaultDir takes defaultFolderWithSeparator. The caller does this only when
// no file exists at path. Raises IniWriteError.
void createDefaultSettings(const QString& path, const QString& defaultFolderWithSeparator);

// A key whose text is not an integer, and the conversion's message about it
// ("'TEXT' is not a valid integer value").
struct BadValue {
    QString key;
    QString message;
};

struct LoadedSettings {
    PortSettings port;
    // DefaultDir less one trailing separator; the root "/" stays as it is.
    QString workingFolder;
    // In the order the keys are read; each of them holds its default in port.
    QList<BadValue> badValues;
};

// Reads each key on its own, so that a bad value costs only that value:
// missing keys and integers that do not convert take their defaults, and
// DefaultDir defaults to defaultFolderWithSeparator. The file is never written.
LoadedSettings loadSettings(const QString& path, const QString& defaultFolderWithSeparator);

// Writes the six keys: the integers as decimal text, Parity and the working
// folder exactly as given; the keys named in keep are not written, so that
// the text they hold stays for the user to mend. Every other line of the file
// is kept. Raises IniWriteError, leaving the keys written before the failing
// one in the file.
void saveSettings(const QString& path, const PortSettings& settings,
                  const QString& workingFolder, const QStringList& keep = {});

// The device configured for a port name such as "COM1": the value of that key
// in section Ports, or the empty text when the key, the section or the file is
// missing (or the value is empty).
QString lookupPortDevice(const QString& path, const QString& deviceName);

// Points a port name such as "COM1" at a device in section Ports; an empty
// device removes the key, so that the port's default path applies. Every
// other line is kept. Raises IniWriteError.
void savePortDevice(const QString& path, const QString& deviceName, const QString& device);

} // namespace norvane
