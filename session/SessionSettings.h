#pragma once

#include "lineformat/PortSettings.h"
#include "settings/SettingsFile.h"

#include <QList>
#include <QString>

namespace norvane {

class SerialLine;

// What the settings file gives a session, read the same way by both front
// ends: found by settingsFilePath, each key on its own, never written here.
struct SessionSettings {
    QString path;
    // Something is at path that is not read (too large, not a regular file):
    // every key took its default.
    bool fileRefused = false;
    PortSettings port;
    QString workingFolder;
    QList<BadValue> badValues;
};

SessionSettings loadSessionSettings();

// The device behind a COM number is looked up in the file at path afresh at
// every open; a session's other settings at its start (readSessionTuning).
void lookUpInSettingsFile(const QString& path, SerialLine& port);

// The first sentence both front ends say about a refused settings file.
QString settingsFileRefusedText(const QString& path);

} // namespace norvane
