// The standard streams on Windows. On a console, text goes out and comes in
// as UTF-16 (WriteConsoleW, ReadConsoleW), whole whatever the console's code
// page; redirected, it is UTF-8.
#include "platform/Console.h"

#include <qt_windows.h>

#include <cstdio>

namespace norvane::cli {

namespace {

// The only sequence write() swaps for spaces; other escapes in the text reach the console
// unchanged.
const QString EraseToLineEnd = QStringLiteral("\x1b[K");

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return handle && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// The console rewrites a line with ESC[K only once asked to; one that cannot
// be asked has the rest of the line blanked with spaces instead.
bool eraseUnderstood(HANDLE console)
{
    // Settled once per process: the first console handle asked about decides the answer for later
    // calls too.
    static const bool understood = [console] {
        DWORD mode = 0;
        return ::GetConsoleMode(console, &mode)
            && ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
                || ::SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    }();
    return understood;
}

QString blanked(HANDLE console, const QString& text)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // An 80-column console gets 79 spaces and a carriage return. Filling the last column as well
    // could push the cursor onto the next line. As the blanks span the whole width, the sequence
    // belongs at the start of a line.
    const int width = ::GetConsoleScreenBufferInfo(console, &info) ? info.dwSize.X : 80;
    return QString(text).replace(EraseToLineEnd, QString(qMax(width - 1, 0), QLatin1Char(' ')) + QLatin1Char('\r'));
}

void write(DWORD stream, const QString& text)
{
    const HANDLE handle = ::GetStdHandle(stream);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return;
    if (isConsole(handle)) {
        const QString shown = text.contains(EraseToLineEnd) && !eraseUnderstood(handle) ? blanked(handle, text) : text;
        const auto* data = reinterpret_cast<const wchar_t*>(shown.utf16());
        DWORD left = DWORD(shown.size());
        // A call may take fewer UTF-16 units than offered, so the rest is offered again; a call
        // that takes none ends the loop, which would otherwise spin.
        while (left > 0) {
            DWORD written = 0;
            if (!::WriteConsoleW(handle, data, left, &written, nullptr) || written == 0)
                return;
            data += written;
            left -= written;
        }
        return;
    }
    // From here on lengths count bytes, not UTF-16 units: "ż" is one unit but two bytes.
    const QByteArray bytes = text.toUtf8();
    const char* data = bytes.constData();
    DWORD left = DWORD(bytes.size());
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, left, &written, nullptr) || written == 0)
            return;
        data += written;
        left -= written;
    }
}

} // namespace

void printOut(const QString& line)
{
    write(STD_OUTPUT_HANDLE, line + QLatin1Char('\n'));
}

void printErr(const QString& line)
{
    write(STD_ERROR_HANDLE, line + QLatin1Char('\n'));
}

void writeErr(const QString& text)
{
    write(STD_ERROR_HANDLE, text);
}

bool errorIsTerminal()
{
    return isConsole(::GetStdHandle(STD_ERROR_HANDLE));
}

bool inputIsTerminal()
{
    return isConsole(::GetStdHandle(STD_INPUT_HANDLE));
}

QString readInputLine()
{
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (isConsole(input)) {
        // ReadConsoleW adds no terminator, so got gives the length. It returns the line break as
        // well, which trimmed() takes off along with other outer white space. Input past 256 units
        // stays for the next read.
        wchar_t line[256];
        DWORD got = 0;
        if (!::ReadConsoleW(input, line, DWORD(std::size(line)), &got, nullptr))
            return QString();
        return QString::fromWCharArray(line, int(got)).trimmed();
    }
    char line[256];
    if (!std::fgets(line, sizeof line, stdin))
        return QString();
    return QString::fromUtf8(line).trimmed();
}

} // namespace norvane::cli
