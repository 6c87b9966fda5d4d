#include "platform/SystemErrorText.h"

#include <qt_windows.h>

namespace norvane {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD DiskQuotaExceeded = 1295;

struct PolishError {
    DWORD code;
    const char16_t* text;
};

// In the same words as the Linux errors they match, so that an operator
// reads one text for one cause on either system.
const PolishError PolishErrors[] = {
    {ERROR_DISK_FULL, u"brak miejsca na dysku"},
    {ERROR_HANDLE_DISK_FULL, u"brak miejsca na dysku"},
    {DiskQuotaExceeded, u"przekroczono przydział miejsca na dysku"},
    {ERROR_ACCESS_DENIED, u"brak uprawnień"},
    {ERROR_WRITE_PROTECT, u"system plików jest tylko do odczytu"},
    {ERROR_FILE_NOT_FOUND, u"nie ma takiego pliku ani folderu"},
    {ERROR_PATH_NOT_FOUND, u"nie ma takiego pliku ani folderu"},
    {ERROR_BUSY, u"urządzenie lub zasób jest zajęty"},
    {ERROR_SHARING_VIOLATION, u"plik jest otwarty w innym programie"},
    {ERROR_LOCK_VIOLATION, u"plik jest zablokowany przez inny program"},
    {ERROR_IO_DEVICE, u"błąd wejścia/wyjścia"},
    {ERROR_CRC, u"błąd wejścia/wyjścia"},
    {ERROR_FILE_TOO_LARGE, u"plik przekracza dozwolony rozmiar"},
    {ERROR_DIRECTORY, u"to nie jest folder"},
    {ERROR_NOT_READY, u"urządzenie nie jest gotowe"},
    {ERROR_DEV_NOT_EXIST, u"nie ma takiego urządzenia"},
    {ERROR_FILE_EXISTS, u"plik już istnieje"},
    {ERROR_ALREADY_EXISTS, u"plik już istnieje"},
    {ERROR_INVALID_HANDLE, u"plik nie jest otwarty"},
};

QString withoutFullStop(QString text)
{
    text = text.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// In the language of the system's own messages, as Qt's errorString()
// words them.
QString systemsOwnText(DWORD code)
{
    return withoutFullStop(qt_error_string(int(code)));
}

} // namespace

QString systemErrorText(int errorNumber)
{
    for (const PolishError& known : PolishErrors) {
        if (known.code == DWORD(errorNumber))
            return QString::fromUtf16(known.text);
    }
    return systemsOwnText(DWORD(errorNumber));
}

QString systemErrorText(const QString& systemMessage)
{
    const QString message = withoutFullStop(systemMessage);
    for (const PolishError& known : PolishErrors) {
        if (message.compare(systemsOwnText(known.code), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(known.text);
    }
    return message;
}

} // namespace norvane
