/*
 * Turns the command line into SessionOptions, or into a help request or a single error.
 * parseSessionOptions checks in a fixed order and returns at the first problem; result.options is
 * filled only at the very end, so its presence means that every check passed. Options not given
 * stay empty, which lets configureSession fall back to the settings file.
 */
#include "cli/SessionOptions.h"

#include "cli/CommandOptions.h"
#include "lineformat/LineValues.h"

#include <QCommandLineParser>
#include <QDir>

#include <algorithm>
#include <cmath>

namespace norvane::cli {

namespace {

// An integer option; false with an error when its text is no integer.
bool takeInteger(const QCommandLineParser& parser, const char* name, std::optional<int>& value, QString& error)
{
    const QString option = QString::fromLatin1(name);
    // An option not given is a success and leaves value empty.
    if (!parser.isSet(option))
        return true;
    bool isNumber = false;
    const int number = parser.value(option).toInt(&isNumber);
    // Only the form is checked here: "--baud 7" passes, and configureSession finds out whether the
    // port takes it.
    if (!isNumber) {
        error = QStringLiteral("--%1 %2: to nie jest liczba całkowita.").arg(option, parser.value(option));
        return false;
    }
    value = number;
    return true;
}

} // namespace

ParsedSessionOptions parseSessionOptions(const QStringList& arguments)
{
    ParsedSessionOptions result;
    const QString command = arguments.value(1);

    QCommandLineParser parser;
    parser.addOptions(sessionCommandOptions());
    // The command itself is no option: the parser sees the program name, then the options.
    if (!parser.parse(QStringList{arguments.value(0)} + arguments.mid(2))) {
        // parse() only reports a failure and leaves the output to the caller. As this comes before
        // the help check, an unknown option beside --help gives the error.
        result.error = parseErrorText(parser);
        return result;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = true;
        return result;
    }
    // The command was cut out before parsing, so whatever positional argument remains is surplus.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("nadmiarowy argument „%1”.").arg(parser.positionalArguments().first());
        return result;
    }

    SessionOptions options;
    options.writeSession = command == QLatin1String("write");
    if (parser.isSet(QStringLiteral("port"))) {
        options.port = parser.value(QStringLiteral("port"));
        // Only empty text is refused here; configureSession tells a COM number from a device path.
        if (options.port->isEmpty()) {
            result.error = QStringLiteral("--port: podaj %1–%2 albo ścieżkę urządzenia.")
                               .arg(comPortName(LowestPortNumber), comPortName(HighestPortNumber));
            return result;
        }
    }
    // The chain stops at the first bad value, so the error names that one.
    if (!takeInteger(parser, "baud", options.baudRate, result.error)
        || !takeInteger(parser, "data-bits", options.dataBits, result.error)
        || !takeInteger(parser, "stop-bits", options.stopBits, result.error))
        return result;
    // configureSession compares this text with the upper-case letter read back from the port, so
    // "e" has to become "E".
    if (parser.isSet(QStringLiteral("parity")))
        options.parity = parser.value(QStringLiteral("parity")).toUpper();
    if (parser.isSet(QStringLiteral("dir"))) {
        // A folder named on the command line is taken from where the command runs.
        const QString folder = parser.value(QStringLiteral("dir"));
        // Run in /home/a, "../b" becomes /home/b. Empty text is kept apart, since making it
        // absolute would turn it into the current folder.
        options.workingFolder = folder.isEmpty() ? folder : QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    }
    options.overwrite = parser.isSet(QStringLiteral("overwrite"));
    if (options.overwrite && options.writeSession) {
        result.error = QStringLiteral("--overwrite dotyczy tylko polecenia read.");
        return result;
    }
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.watch = parser.isSet(QStringLiteral("watch"));
    if (parser.isSet(QStringLiteral("idle-timeout"))) {
        bool isNumber = false;
        const double seconds = parser.value(QStringLiteral("idle-timeout")).toDouble(&isNumber);
        if (!isNumber || !(seconds > 0) || seconds > 86400) {
            result.error = QStringLiteral("--idle-timeout %1: podaj liczbę sekund większą od zera (najwyżej 86400).")
                               .arg(parser.value(QStringLiteral("idle-timeout")));
            return result;
        }
        // 2.5 becomes 2500. A tiny value such as 0.0004 rounds to 0, which would mean no time-out,
        // so it is raised to 1.
        options.idleTimeoutMs = std::max(1, static_cast<int>(std::lround(seconds * 1000)));
    }
    result.options = options;
    return result;
}

} // namespace norvane::cli
