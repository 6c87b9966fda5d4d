/*
 * Works out the two waits for quiet from the line format and the settings. The character length
 * from bitsPerCharacter() gives the default settle time, chooseSettleTime() and chooseHeadWait()
 * let a valid setting replace a default, and longQuietMs() combines both results.
 */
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

namespace {

SettleTime chooseInRange(const QString& setting, int defaultMs, int lowest, int highest)
{
    // Only a null text counts as not set; an empty one fails toInt and is reported as rejected, as
    // is 600 for a range of 1 to 500.
    if (setting.isNull())
        return {defaultMs, true};
    bool ok = false;
    const int ms = setting.toInt(&ok, 10);
    if (!ok || ms < lowest || ms > highest)
        return {defaultMs, false};
    return {ms, true};
}

QString rejectedLine(const char* key, const QString& setting, int lowest, int highest, int usedMs)
{
    return QStringLiteral("Nieprawidłowa wartość %1 \"%2\" (dozwolone %3-%4), przyjęto %5 ms")
        .arg(QLatin1String(key), setting)
        .arg(lowest)
        .arg(highest)
        .arg(usedMs);
}

} // namespace

SettleTime chooseSettleTime(const QString& setting, int defaultMs)
{
    return chooseInRange(setting, defaultMs, LowestSettleMs, HighestSettleMs);
}

SettleTime chooseHeadWait(const QString& setting)
{
    return chooseInRange(setting, DefaultHeadWaitMs, LowestHeadWaitMs, HighestHeadWaitMs);
}

int longQuietMs(int settleMs, int headWaitMs)
{
    return std::max(settleMs, headWaitMs);
}

QString rejectedSettleSettingLine(const QString& setting, int usedMs)
{
    return rejectedLine("SettleMs", setting, LowestSettleMs, HighestSettleMs, usedMs);
}

QString rejectedHeadWaitSettingLine(const QString& setting, int usedMs)
{
    return rejectedLine("HeadWaitMs", setting, LowestHeadWaitMs, HighestHeadWaitMs, usedMs);
}

} // namespace norvane
