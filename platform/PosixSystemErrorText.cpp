/*
 * Turns system errors into Polish through one table, searched by number or by message. The message
 * search compares with strerror's text, so it relies on both being worded in the same language.
 */
#include "platform/SystemErrorText.h"

#include <cerrno>
#include <cstring>

namespace norvane {

namespace {

struct PolishError {
    int number;
    const char16_t* text;
};

// Each text must be lower case without a full stop, as it is returned unchanged. EACCES and EPERM
// share theirs.
const PolishError PolishErrors[] = {
    {ENOSPC, u"brak miejsca na dysku"},
#ifdef EDQUOT
    {EDQUOT, u"przekroczono przydział miejsca na dysku"},
#endif
    {EACCES, u"brak uprawnień"},
    {EPERM, u"brak uprawnień"},
    {EROFS, u"system plików jest tylko do odczytu"},
    {ENOENT, u"nie ma takiego pliku ani folderu"},
    {EBUSY, u"urządzenie lub zasób jest zajęty"},
    {EIO, u"błąd wejścia/wyjścia"},
    {EFBIG, u"plik przekracza dozwolony rozmiar"},
    {ENOTDIR, u"to nie jest folder"},
    {EISDIR, u"to jest folder"},
    {ENOTTY, u"to nie jest terminal"},
    {ENODEV, u"nie ma takiego urządzenia"},
    {ENXIO, u"nie ma takiego urządzenia"},
    {EEXIST, u"plik już istnieje"},
    {EBADF, u"plik nie jest otwarty"},
};

QString withoutFullStop(QString text)
{
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// Stripped the same way as the incoming message, so a final stop cannot spoil the comparison.
QString systemsOwnText(int errorNumber)
{
    return withoutFullStop(QString::fromLocal8Bit(std::strerror(errorNumber)));
}

} // namespace

QString systemErrorText(int errorNumber)
{
    for (const PolishError& known : PolishErrors) {
        if (known.number == errorNumber)
            return QString::fromUtf16(known.text);
    }
    return systemsOwnText(errorNumber);
}

QString systemErrorText(const QString& systemMessage)
{
    const QString message = withoutFullStop(systemMessage.trimmed());
    // "No space left on device." loses its stop, equals the English text for ENOSPC and becomes
    // "brak miejsca na dysku".
    for (const PolishError& known : PolishErrors) {
        if (message.compare(systemsOwnText(known.number), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(known.text);
    }
    return message;
}

} // namespace norvane
