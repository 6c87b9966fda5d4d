/*
 * Builds the Polish help and version texts as strings; printing them is left to the caller. The
 * full help and the help of a single command are put together from shared blocks, so read, write
 * and the full help describe the session options in the same words. The permitted line values in
 * those blocks are taken from the constants of the line format, while the rest, exit statuses
 * included, is fixed text that has to be kept in step by hand. No state is kept between calls, and
 * the functions can be called in any order.
 */
#include "cli/HelpText.h"

#include "lineformat/LineValues.h"

#include <QCoreApplication>
#include <QStringList>

namespace norvane::cli {

namespace {

// The two overloads let alternatives() turn lists of numbers and lists of C strings into text with
// the same loop. The element type picks the overload: a plain char would be promoted to int and
// come out as its code, 'E' as "69", so lists of letters must hold strings.
QString text(int value)
{
    return QString::number(value);
}

// Each byte becomes one character here, so the value has to stay within Latin-1. A letter stored
// as two UTF-8 bytes would come out as two wrong characters.
QString text(const char* value)
{
    return QString::fromLatin1(value);
}

// "1200, 2400 albo 4800"; with a separator, every value joined by it: "E|O|N".
template <typename Values>
QString alternatives(const Values& values, const QString& separator = QString())
{
    // Both forms start from the same list of texts, in the order of the values given, so the order
    // of the constants is the order the reader sees.
    QStringList texts;
    for (const auto& value : values)
        texts << text(value);
    // An empty separator selects the prose form, whether it was left out or passed as an empty
    // string. The joined form suits a place where the values are part of the option's syntax, as
    // in "--parity E|O|N".
    if (!separator.isEmpty())
        return texts.join(separator);
    // The last value is taken off first because it is joined with "albo" instead of a comma. For
    // 1200, 2400, 4800 it leaves 1200 and 2400, which become "1200, 2400", and then " albo 4800"
    // follows. A single value leaves the list empty and is returned bare, without "albo". The list
    // must hold at least one value, since takeLast() may not be called on an empty one.
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" albo ") + last;
}

} // namespace

// Ends with a line break but no blank line; helpText() adds the blank line before the next block.
QString usageText()
{
    // The line breaks and the indentation are part of the text, as nothing wraps it later.
    // Descriptions start at column 26, and a command too long for that puts its description on the
    // next line, at the same column. No arg() is applied to this block, so it can't hold
    // placeholders.
    return QStringLiteral(
        "Użycie:\n"
        "  norvane                 okno programu\n"
        "  norvane read [OPCJE]    odbiera pliki z urządzenia, jak \"Odczyt\"\n"
        "                          (w urządzeniu: \"FILES SAVE TO FL-1\")\n"
        "  norvane write [OPCJE]   wysyła zapisane pliki do urządzenia, jak \"Zapis\"\n"
        "                          (w urządzeniu: \"FILES READ FROM FL-1\")\n"
        "  norvane ports           porty szeregowe: nazwy stałe, USB, numery COM z\n"
        "                          kestro.ini i dostęp (bez otwierania urządzeń)\n"
        "  norvane history [--dir FOLDER]\n"
        "                          poprzednie kopie plików z danymi, od najnowszej,\n"
        "                          z powodem: każda sesja odczytu i każde\n"
        "                          przywracanie zachowuje je w .norvane/history/ZNACZNIK\n"
        "  norvane history --remove ZNACZNIK [--dir FOLDER] [--yes]\n"
        "                          usuwa jedną kopię\n"
        "  norvane restore ZNACZNIK [NAZWA...] [--dir FOLDER] [--yes]\n"
        "                          przywraca pliki z danymi z kopii, wszystkie albo\n"
        "                          tylko nazwane; obecne zostają zachowane jako nowa\n"
        "                          kopia (na terminalu pyta, poza nim wymaga --yes)\n"
        "  norvane verify [--dir FOLDER] [ZNACZNIK]\n"
        "                          sprawdza pliki z danymi z .norvane/SHA256SUMS\n"
        "                          albo kopię z jej własnym SHA256SUMS\n"
        "  norvane --help          ten opis\n"
        "  norvane POLECENIE --help\n"
        "                          opis jednego polecenia i jego opcji\n"
        "  norvane --version       wersja\n");
}

namespace {

// What read and write take and what they print: the options, how a session
// ends and the summary.
QString sessionCommandsText()
{
    // The six placeholders are filled in the order of the arguments below: lowest and highest COM
    // name, speeds, data bits, parity, stop bits. A new value in the middle means renumbering or
    // reordering both sides together. The blanks after %5 are counted for the inserted text: two
    // blanks, "--parity ", the five characters of "E|O|N" and ten blanks make 26, the column of
    // the other descriptions. A longer list of letters needs fewer blanks there.
    return QStringLiteral(
        "Opcje read i write (bez opcji: wartość z kestro.ini, jak w oknie; polecenia\n"
        "nigdy nie zmieniają kestro.ini):\n"
        "  --port COMn|ŚCIEŻKA     %1 do %2 (urządzenie z sekcji [Ports]) albo\n"
        "                          ścieżka urządzenia, np. /dev/serial/by-id/...;\n"
        "                          sama nazwa to urządzenie w /dev/ (ttyUSB0)\n"
        "  --baud N                %3\n"
        "  --data-bits N           %4\n"
        "  --parity %5          parzystość: parzysta, nieparzysta, brak\n"
        "  --stop-bits N           %6\n"
        "  --dir FOLDER            folder roboczy\n"
        "  --overwrite             read: odbiór także wtedy, gdy w folderze są stare\n"
        "                          pliki z danymi (*.01); plik o tej samej nazwie\n"
        "                          zostanie zastąpiony, gdy nadejdzie cały\n"
        "  --watch                 sesja po sesji, aż do Ctrl-C\n"
        "  --idle-timeout S        koniec sesji po S sekundach bez bajtu na linii\n"
        "  -q, --quiet             bez wierszy stanu i postępu (błędy, ostrzeżenia\n"
        "                          i podsumowanie zostają)\n"
        "\n"
        "Bez --watch polecenie kończy się z końcem sesji: gdy urządzenie ją zakończy,\n"
        "po EOT wysłanym po ostatnim NAK, po --idle-timeout albo po Ctrl-C (sesja\n"
        "kończy się wtedy jak po Reset; niekompletny plik zostaje jako NAZWA.partial,\n"
        "stary plik z danymi pozostaje nietknięty).\n"
        "\n"
        "Wiersze stanu (standardowe wyjście błędów) po końcu sesji, utracie\n"
        "połączenia, przekroczeniu czasu i błędzie pliku z danymi kończy wiersz\n"
        "\"Co dalej: ...\"; każdy NAK przed przekroczeniem czasu dodaje wiersz\n"
        "\"Czekam na urządzenie: próba N z 10\".\n"
        "\n"
        "Na końcu read i write wypisują podsumowanie: folder roboczy, pliki nowe,\n"
        "zmienione i bez zmian wobec stanu z początku sesji (do 20 nazw), kopię\n"
        "poprzednich plików, oraz wiersz dla skryptów \"summary: ...\", który kończy\n"
        "history=ZNACZNIK (zachowana kopia), history=unchanged (sesja niczego nie\n"
        "zmieniła), history=off (Keep=0; write zawsze), history=empty (folder nie\n"
        "miał plików z danymi) albo history=none (kopii nie udało się zachować:\n"
        "także ostrzeżenie, którego --quiet nie ukrywa).\n")
        .arg(comPortName(LowestPortNumber), comPortName(HighestPortNumber), alternatives(BaudRates),
             alternatives(DataBitValues), alternatives(ParityLetters, QStringLiteral("|")),
             alternatives(StopBitValues));
}

// The last line of a command's own help.
QString seeAlsoText()
{
    // The leading line break gives the blank line after the preceding block, which itself ends
    // with just one. The table of exit statuses stands in helpText() alone, so each command's own
    // help points there.
    return QStringLiteral("\nKody wyjścia i pozostałe polecenia: norvane --help\n");
}

} // namespace

// Joins title, usage, session options and, last, the error format and exit statuses.
QString helpText()
{
    // The status numbers further down are literal text, not derived from ExitStatus, so a status
    // that is added or changes its meaning has to be edited here as well. The same goes for the
    // conditions named beside them, such as the ten NAKs of a silent device.
    return QStringLiteral("Quillmark Norvane: pliki urządzenia przechowywane przez port szeregowy.\n\n") + usageText()
           + QStringLiteral("\n") + sessionCommandsText()
           + QStringLiteral(
        "\n"
        "Każdy komunikat o błędzie jest wierszem na standardowym wyjściu błędów,\n"
        "który zaczyna się od \"norvane POLECENIE: \" (\"norvane: \" bez polecenia).\n"
        "\n"
        "Kody wyjścia:\n"
        "  0  każda sesja zakończona przez urządzenie, wszystkie pliki kompletne\n"
        "     (także Ctrl-C między sesjami --watch); verify: wszystko zgodne\n"
        "  1  pliku z danymi nie dało się zapisać ani odczytać (także ponad limit\n"
        "     rozmiaru pliku, ulimit -f); sesja zakończona; write: plik skurczył\n"
        "     się podczas wysyłania (urządzenie dostało go dopełnionego zerami)\n"
        "     (restore: przerwane w połowie, komunikat mówi, które pliki są z kopii)\n"
        "  2  błędny wiersz poleceń\n"
        "  3  port: nie da się go otworzyć albo połączenie utracono w trakcie sesji\n"
        "  4  folder roboczy: nie nadaje się do sesji (także nazwa, która nie jest\n"
        "     UTF-8), zawiera stare pliki z danymi, a nie podano --overwrite, albo\n"
        "     read: zajmuje go inna sesja, przywracanie lub usuwanie kopii; history,\n"
        "     restore, verify: folder .norvane jest nieużywalny albo zajęty przez\n"
        "     inną sesję (restore i history --remove: zanim zapytają; komunikat\n"
        "     podaje plik blokady .norvane/lock; blokadę procesu, który już nie\n"
        "     działa, a z innego komputera albo nieczytelną po 24 godzinach bez\n"
        "     zmian, program przejmuje sam)\n"
        "  5  odczyt: urządzenie zamilkło w trakcie pliku (10 NAK, potem EOT)\n"
        "  6  --idle-timeout: cisza na linii\n"
        "  7  przerwano w trakcie sesji (Ctrl-C, SIGTERM, SIGHUP)\n"
        "  8  verify: plik z danymi zmieniony, brakujący albo nowy; restore: kopia\n"
        "     uszkodzona (jej pliki nie zgadzają się z jej SHA256SUMS; wypisuje\n"
        "     je, nieuszkodzone można przywrócić po nazwie)\n"
        "  9  verify, restore, history --remove: brak .norvane/SHA256SUMS albo\n"
        "     nie ma takiej kopii; restore: NAZWA, której kopia nie zawiera albo\n"
        "     która nie jest nazwą pliku z danymi (nic nie zmieniono)\n"
        "  10 okno programu: brak ekranu, na którym mogłoby się pokazać\n");
}

// The word is compared exactly, with regard to case, so "Read" is no command here. Each branch
// ends with seeAlsoText(); a command added to usageText() needs its own branch too.
QString commandHelpText(const QString& command)
{
    // read and write differ in their opening lines and share the whole options block, including
    // the parts marked "read:" or "write:" inside it.
    if (command == QLatin1String("read"))
        return QStringLiteral("Użycie: norvane read [OPCJE]\n"
                              "Odbiera pliki z danymi z urządzenia do folderu roboczego, jak \"Odczyt\" w oknie\n"
                              "(w urządzeniu: \"FILES SAVE TO FL-1\"); poprzednie pliki zachowuje jako kopię.\n\n")
               + sessionCommandsText() + seeAlsoText();
    if (command == QLatin1String("write"))
        return QStringLiteral("Użycie: norvane write [OPCJE]\n"
                              "Wysyła urządzeniu zapisane pliki z danymi z folderu roboczego, jak \"Zapis\"\n"
                              "w oknie (w urządzeniu: \"FILES READ FROM FL-1\").\n\n")
               + sessionCommandsText() + seeAlsoText();
    if (command == QLatin1String("ports"))
        return QStringLiteral("Użycie: norvane ports\n"
                              "Porty szeregowe, ich nazwy stałe, numery COM z kestro.ini i dostęp; żadne\n"
                              "urządzenie nie jest otwierane.\n")
               + seeAlsoText();
    // The default folder and the rule for --yes stated here are carried out by parseOptions() and
    // confirmed() in the history commands; a change there has to be repeated in this text and in
    // the one for restore.
    if (command == QLatin1String("history"))
        return QStringLiteral("Użycie: norvane history [--dir FOLDER]\n"
                              "       norvane history --remove ZNACZNIK [--dir FOLDER] [--yes]\n"
                              "Poprzednie kopie plików z danymi (.norvane/history), od najnowszej, albo\n"
                              "usunięcie jednej.\n\n"
                              "  --dir FOLDER            folder roboczy (bez opcji: ten z kestro.ini)\n"
                              "  --remove ZNACZNIK       usuwa kopię ZNACZNIK\n"
                              "  --yes                   usuwa bez pytania (poza terminalem konieczne)\n")
               + seeAlsoText();
    if (command == QLatin1String("restore"))
        return QStringLiteral("Użycie: norvane restore ZNACZNIK [NAZWA...] [--dir FOLDER] [--yes]\n"
                              "Przywraca pliki z danymi z poprzedniej kopii, wszystkie albo tylko nazwane;\n"
                              "obecne zostają zachowane jako nowa kopia.\n\n"
                              "  --dir FOLDER            folder roboczy (bez opcji: ten z kestro.ini)\n"
                              "  --yes                   przywraca bez pytania (poza terminalem konieczne)\n")
               + seeAlsoText();
    if (command == QLatin1String("verify"))
        return QStringLiteral("Użycie: norvane verify [--dir FOLDER] [ZNACZNIK]\n"
                              "Sprawdza pliki z danymi folderu z jego .norvane/SHA256SUMS albo kopię z jej\n"
                              "własnym SHA256SUMS.\n\n"
                              "  --dir FOLDER            folder roboczy (bez opcji: ten z kestro.ini)\n")
               + seeAlsoText();
    // The null string is how the caller can tell an unknown word from a command, as every branch
    // above returns text.
    return QString();
}

// Reads the version from the application object's settings at the time of the call, so it has to
// be set before this runs. Otherwise the line carries Qt's default, which can be empty and leaves
// just "norvane ".
QString versionText()
{
    return QStringLiteral("norvane %1").arg(QCoreApplication::applicationVersion());
}

} // namespace norvane::cli
