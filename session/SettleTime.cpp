#include "session/SettleTime.h"

#include <algorithm>

namespace norvane {

int bitsPerCharacter(QSerialPort::DataBits dataBits, QSerialPort::Parity parity,
                     QSerialPort::StopBits stopBits)
{
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    const int stop = stopBits == QSerialPort::OneStop ? 1 : 2;
    // The DataBits values equal their bit counts, so 8 data bits with even parity and one stop bit
    // give 1 + 8 + 1 + 1 = 11.
    return 1 + static_cast<int>(dataBits) + parityBits + stop;
}

int defaultSettleMs(qint32 baudRate, int bitsPerCharacter)
{
    // Guards the division below; a rate that is zero or negative gets the minimum.
    if (baudRate <= 0)
        return MinimumDefaultSettleMs;
    const qint64 bits = qint64(SettleCharacters) * bitsPerCharacter * 1000;
    // Adding baudRate - 1 rounds up: 10 bits at 1800 baud give 241799 / 1800 = 134 ms, while at
    // 9600 baud the 25 ms is raised to 50.
    const qint64 ms = (bits + baudRate - 1) / baudRate;
    return static_cast<int>(std::max<qint64>(MinimumDefaultSettleMs, ms));
}

int longQuietMs(int settleMs, int headWaitMs)
{
    return std::max(settleMs, headWaitMs);
}

} // namespace norvane
