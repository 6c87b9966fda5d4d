#pragma once

#include <array>

namespace norvane {

// Every key of kestro.ini, with its default and, for the integers read by
// the ranged rule (RangedSetting.h), their range. The program writes only
// the six keys of WrittenKeys, in that order; the others are the user's to
// add and are only read. The values of section Com take no range on load:
// any integer is kept as it reads.

struct SettingsKey {
    const char* section;
    const char* name;
    // The text a missing key reads as; null where the caller gives it
    // (DefaultDir: the default working folder).
    const char* defaultText;
};

struct RangedKey {
    const char* section;
    const char* name;
    // Where the caller gives none (SettleMs: the line format's own).
    int defaultValue;
    int lowest;
    int highest;
    // What follows a value in its status line: " ms" or nothing.
    const char* unit;
    // The status line names the key's section.
    bool namesSection;
};

namespace settingskeys {

inline constexpr SettingsKey PortNo{"Com", "PortNo", "1"};
inline constexpr SettingsKey BaudRate{"Com", "BaudRate", "19200"};
inline constexpr SettingsKey DataBits{"Com", "DataBits", "8"};
inline constexpr SettingsKey Parity{"Com", "Parity", "E"};
inline constexpr SettingsKey StopBits{"Com", "StopBits", "1"};
inline constexpr SettingsKey DefaultDir{"Settings", "DefaultDir", nullptr};

// The keys the program writes, in the order it writes them.
inline constexpr std::array<const SettingsKey*, 6> WrittenKeys{&PortNo, &BaudRate, &DataBits,
                                                               &Parity, &StopBits, &DefaultDir};

// Section Ports names the device behind a COM number (COM1=/dev/...) and
// tunes the line's waits for quiet.
inline constexpr const char* PortsSection = "Ports";
// How long the line must stay quiet before a count of bytes that could be
// the start of a longer message is taken whole.
inline constexpr RangedKey SettleMs{"Ports", "SettleMs", 50, 1, 500, " ms", false};
// How long a read session waits for the rest of a frame whose head came.
inline constexpr RangedKey HeadWaitMs{"Ports", "HeadWaitMs", 500, 0, 2000, " ms", false};
// How many generations of its data files a working folder keeps.
inline constexpr RangedKey Keep{"History", "Keep", 30, 0, 1000, "", true};

} // namespace settingskeys

} // namespace norvane
