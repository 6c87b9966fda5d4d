#pragma once

#include <QSerialPort>
#include <QString>

namespace norvane {

// The settle time: how long the line must stay quiet before the program takes
// a count of bytes that could also be the first piece of a longer message as
// the whole message. It must exceed the longest pause a line leaves inside one
// message: a USB adapter's latency period (16 ms by default) with margin, and
// on slow lines a UART's receive FIFO, which hands bytes below its trigger
// level over only after about four quiet characters, so that pauses of 17 to
// 18 character times occur inside a message.
inline constexpr int MinimumDefaultSettleMs = 50;
inline constexpr int SettleCharacters = 24;
inline constexpr int LowestSettleMs = 1;
inline constexpr int HighestSettleMs = 500;

// The frame-head wait: six bytes of a read session whose length field
// promises a frame wait at least this long for the rest before they are taken
// as a file's six-byte end, and a piece of a message whose rest does not
// come is dropped after it. The long quiet is the larger of it and the
// settle time; 0 leaves the settle time alone.
inline constexpr int DefaultHeadWaitMs = 500;
inline constexpr int LowestHeadWaitMs = 0;
inline constexpr int HighestHeadWaitMs = 2000;

// Start bit, data bits, parity bit where there is one, stop bits (one and a
// half counting as two).
int bitsPerCharacter(QSerialPort::DataBits dataBits, QSerialPort::Parity parity,
                     QSerialPort::StopBits stopBits);

// The larger of MinimumDefaultSettleMs and SettleCharacters character times,
// rounded up to whole milliseconds.
int defaultSettleMs(qint32 baudRate, int bitsPerCharacter);

struct SettleTime {
    int ms = MinimumDefaultSettleMs;
    // False when the setting was given but is no integer in its range; ms
    // is then the default.
    bool settingAccepted = true;
};

// The settle time for a setting as the settings file gives it: a null text
// (no setting) and anything but a whole number from LowestSettleMs to
// HighestSettleMs, the empty text included, give defaultMs.
SettleTime chooseSettleTime(const QString& setting, int defaultMs);
// The frame-head wait for the HeadWaitMs setting, by the same rule with
// LowestHeadWaitMs, HighestHeadWaitMs and DefaultHeadWaitMs.
SettleTime chooseHeadWait(const QString& setting);
// The larger of the two.
int longQuietMs(int settleMs, int headWaitMs);

// The status lines for a setting that was not accepted.
QString rejectedSettleSettingLine(const QString& setting, int usedMs);
QString rejectedHeadWaitSettingLine(const QString& setting, int usedMs);

} // namespace norvane
