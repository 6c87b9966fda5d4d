#include "session/EngineEventTexts.h"

#include "engine/DataStore.h"
#include "engine/ReadSession.h"

namespace norvane::EngineEventTexts {

namespace {

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

QString fileBegun(const std::string& name, bool sending)
{
    return (sending ? QStringLiteral("Odczyt z pliku ") : QStringLiteral("Zapis do pliku ")) + utf8(name);
}

QString fileMissing(const std::string& name)
{
    return QStringLiteral("File %1 not present").arg(utf8(name));
}

QString fileShrank(const std::string& name)
{
    return QStringLiteral("Plik %1 zmienił się podczas wysyłania").arg(utf8(name));
}

QString fileIncomplete(const std::string& name, bool partKept)
{
    if (partKept)
        return QStringLiteral("Niekompletny plik %1 – zapisano jako %1%2").arg(utf8(name), QLatin1String(PartialSuffix));
    return QStringLiteral("Niekompletny plik %1 – nic nie zapisano").arg(utf8(name));
}

QString sessionEnded(bool sending)
{
    return sending ? QStringLiteral("> ZAKOŃCZENIE SESJI ZAPISU") : QStringLiteral("> ZAKOŃCZENIE SESJI ODCZYTU");
}

QString responseRetried(int retry)
{
    return QStringLiteral("Czekam na urządzenie: próba %1 z %2").arg(retry).arg(ReadSession::MaxResponseRetries);
}

QString timedOut()
{
    return QStringLiteral("TIMEOUT! KONIEC TRANSMISJI");
}

QString bytesDropped(std::size_t count)
{
    return QStringLiteral("Odrzucono nieoczekiwane dane: %1 B").arg(static_cast<qulonglong>(count));
}

QString frameRefused(int length)
{
    return QStringLiteral("Odrzucono ramkę o długości %1 B").arg(length);
}

QString headerAwaited(int held)
{
    return QString::number(held);
}

QString slotRecord(bool sending, const SlotRecord& record)
{
    QString line = (sending ? QStringLiteral("REC#") : QStringLiteral("Rekord ")) + QString::number(record.number)
                   + QStringLiteral("> ");
    if (record.hasPlu) {
        line += QStringLiteral(" PLU#");
        for (const std::uint8_t byte : record.plu)
            line += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return line;
}

} // namespace norvane::EngineEventTexts
