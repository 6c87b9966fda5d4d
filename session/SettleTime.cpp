#include "session/SettleTime.h"

#include <algorithm>

namespace norvane {

int bitsPerCharacter(QSerialPort::DataBits dataBits, QSerialPort::Parity parity,
                     QSerialPort::StopBits stopBits)
{
    const int parityBits = parity == QSerialPort::NoParity ? 0 : 1;
    const int stop = stopBits == QSerialPort::OneStop ? 1 : 2;
    return 1 + static_cast<int>(dataBits) + parityBits + stop;
}

int defaultSettleMs(qint32 baudRate, int bitsPerCharacter)
{
    if (baudRate <= 0)
        return MinimumDefaultSettleMs;
    const qint64 bits = qint64(SettleCharacters) * bitsPerCharacter * 1000;
    const qint64 ms = (bits + baudRate - 1) / baudRate;
    return static_cast<int>(std::max<qint64>(MinimumDefaultSettleMs, ms));
}

SettleTime chooseSettleTime(const QString& setting, int defaultMs)
{
    if (setting.isNull())
        return {defaultMs, true};
    bool ok = false;
    const int ms = setting.toInt(&ok, 10);
    if (!ok || ms < LowestSettleMs || ms > HighestSettleMs)
        return {defaultMs, false};
    return {ms, true};
}

QString rejectedSettleSettingLine(const QString& setting, int usedMs)
{
    return QStringLiteral("Nieprawidłowa wartość SettleMs \"%1\" (dozwolone %2-%3), przyjęto %4 ms")
        .arg(setting)
        .arg(LowestSettleMs)
        .arg(HighestSettleMs)
        .arg(usedMs);
}

} // namespace norvane
