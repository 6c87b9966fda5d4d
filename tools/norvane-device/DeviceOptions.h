#pragma once

#include "tools/norvane-device/DeviceLink.h"
#include "tools/norvane-device/SaveSession.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace norvane::device {

enum class Command { Save, Load };

// Everything the command line of norvane-device says.
struct DeviceOptions {
    Command command = Command::Save;
    LinkOptions link;
    std::chrono::milliseconds answerTimeout{15000};
    std::chrono::milliseconds endWait{300};
    std::chrono::milliseconds wakeRepeat{1000};
    bool strayByte = false;
    bool quiet = false;
    QString out;       // save: expected data files; load: received files
    // save
    QString dir;       // the files to save, from a folder of data files ...
    int generate = 0;  // ... or this many generated files
    quint32 seed = 1;
    int silentAfter = 0;
    LostByte lostByte;
    std::optional<int> sixLength; // the length field of every six-byte message
    // load
    QStringList names; // upper-case data file names
    std::chrono::milliseconds headerWait{0};
};

struct ParsedCommandLine {
    std::optional<DeviceOptions> options; // set when the command line is good
    bool help = false;                    // --help was asked for
    QString error;                        // one line, when it is not good
};

// arguments as QCoreApplication::arguments() gives them, program name first.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

QString helpText();

} // namespace norvane::device
