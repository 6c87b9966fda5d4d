#pragma once

#include "settings/SettingsKeys.h"

#include <QSerialPort>

namespace norvane {

// The settle time: how long the line must stay quiet before the program takes
// a count of bytes that could also be the first piece of a longer message as
// the whole message. It must exceed the longest pause a line leaves inside one
// message: a USB adapter's latency period (16 ms by default) with margin, and
// on slow lines a UART's receive FIFO, which hands bytes below its trigger
// level over only after about four quiet characters, so that pauses of 17 to
// 18 character times occur inside a message.
// Its range is the SettleMs key's (settings/SettingsKeys.h).
inline constexpr int MinimumDefaultSettleMs = settingskeys::SettleMs.defaultValue;
inline constexpr int SettleCharacters = 24;

// Start bit, data bits, parity bit where there is one, stop bits (one and a
// half counting as two).
int bitsPerCharacter(QSerialPort::DataBits dataBits, QSerialPort::Parity parity,
                     QSerialPort::StopBits stopBits);

// The larger of MinimumDefaultSettleMs and SettleCharacters character times,
// rounded up to whole milliseconds.
int defaultSettleMs(qint32 baudRate, int bitsPerCharacter);

// The long quiet: the larger of the settle time and the frame-head wait
// (the HeadWaitMs key). Six bytes of a read session whose length field
// promises a frame wait at least this long for the rest before they are
// taken as a file's six-byte end, and a piece of a message whose rest does
// not come is dropped after it; a frame-head wait of 0 leaves the settle
// time alone.
int longQuietMs(int settleMs, int headWaitMs);

} // namespace norvane
