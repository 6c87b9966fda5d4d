// The one place where the command line touches the standard streams; the
// terminal test is the system's own.
#include "cli/Console.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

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

bool errorIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool inputIsTerminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return ::isatty(STDIN_FILENO) != 0;
#endif
}

QString readInputLine()
{
    char line[256];
    if (!std::fgets(line, sizeof line, stdin))
        return QString();
    return QString::fromUtf8(line).trimmed();
}

} // namespace norvane::cli
