// The standard streams, in UTF-8; whether one is a terminal is the system's
// own (PosixConsole.cpp, WindowsConsole.cpp).
#include "platform/Console.h"

#include <cstdio>

namespace norvane::cli {

namespace {

void write(std::FILE* stream, const QString& text)
{
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

} // namespace

void printOut(const QString& line)
{
    write(stdout, line + QLatin1Char('\n'));
}

void printErr(const QString& line)
{
    write(stderr, line + QLatin1Char('\n'));
}

void writeErr(const QString& text)
{
    write(stderr, text);
}

QString readInputLine()
{
    char line[256];
    if (!std::fgets(line, sizeof line, stdin))
        return QString();
    return QString::fromUtf8(line).trimmed();
}

} // namespace norvane::cli
