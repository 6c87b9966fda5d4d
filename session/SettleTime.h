#pragma once

#include <QSerialPort>
#include <QString>

namespace norvane {

// The settle time: how long the line must stay quiet before the program takes
// a count of bytes that could also be the first piece of a longer message as
// the whole message. It must exceed the longest pause a line leaves inside one
// message: a USB adapter's latency period (16 ms by default) with margin, and
// a few characters' time on slow lines.
inline constexpr int MinimumDefaultSettleMs = 50;
inline constexpr int SettleCharacters = 16;
inline constexpr int LowestSettleMs = 1;
inline constexpr int HighestSettleMs = 500;

// Start bit, data bits, parity bit where there is one, stop bits (one and a
// half counting as two).
int bitsPerCharacter(QSerialPort::DataBits dataBits, QSerialPort::Parity parity,
                     QSerialPort::StopBits stopBits);

// The larger of MinimumDefaultSettleMs and SettleCharacters character times,
// rounded up to whole milliseconds.
int defaultSettleMs(qint32 baudRate, int bitsPerCharacter);

struct SettleTime {
    int ms = MinimumDefaultSettleMs;
    // False when the setting was given but is no integer from 1 to 500; ms
    // is then the default.
    bool settingAccepted = true;
};

// The settle time for a setting as the settings file gives it: a null text
// (no setting) and anything but a whole number from LowestSettleMs to
// HighestSettleMs, the empty text included, give defaultMs.
SettleTime chooseSettleTime(const QString& setting, int defaultMs);

// The status line for a setting that was not accepted.
QString rejectedSettleSettingLine(const QString& setting, int usedMs);

} // namespace norvane
