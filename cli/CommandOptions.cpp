/*
 * Builds the option lists that the command parsers take and the texts for options they refuse.
 * Small helpers make each option, and the lists for sessions and for history are put together from
 * them. The same lists yield the dashed names by which a misplaced option is told from an unknown
 * one.
 */
#include "cli/CommandOptions.h"

#include <QCommandLineParser>

namespace norvane::cli {

namespace {

QCommandLineOption flag(const QStringList& names)
{
    return QCommandLineOption(names);
}

// The value name is what makes the parser expect a value; without one, as in flag, the option is a
// plain switch. The description stays empty.
QCommandLineOption withValue(const char* name, const char* valueName)
{
    return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName));
}

QCommandLineOption helpOption()
{
    return flag({QStringLiteral("h"), QStringLiteral("help")});
}

QCommandLineOption removeOption()
{
    return withValue("remove", "STAMP");
}

QCommandLineOption yesOption()
{
    return flag({QStringLiteral("yes")});
}

} // namespace

QList<QCommandLineOption> sessionCommandOptions()
{
    return {
        helpOption(),
        withValue("port", "COMn|PATH"),
        withValue("baud", "N"),
        withValue("data-bits", "N"),
        withValue("parity", "E|O|N"),
        withValue("stop-bits", "N"),
        withValue("dir", "FOLDER"),
        flag({QStringLiteral("overwrite")}),
        flag({QStringLiteral("q"), QStringLiteral("quiet")}),
        flag({QStringLiteral("watch")}),
        withValue("idle-timeout", "S"),
    };
}

// With both arguments false the list is just help and --dir.
QList<QCommandLineOption> historyCommandOptions(bool withRemove, bool withYes)
{
    QList<QCommandLineOption> options{helpOption(), withValue("dir", "FOLDER")};
    if (withRemove)
        options << removeOption();
    if (withYes)
        options << yesOption();
    return options;
}

QStringList commandOptionNames()
{
    QStringList names;
    // The session list lacks --remove and --yes, so they are added by hand; another option that
    // only historyCommandOptions offers must be added here too.
    const QList<QCommandLineOption> all = sessionCommandOptions() + QList<QCommandLineOption>{removeOption(), yesOption()};
    for (const QCommandLineOption& option : all) {
        for (const QString& name : option.names()) {
            // Each alias counts separately: q and quiet give "-q" and "--quiet". Help is left out
            // because it is valid without a command.
            if (name != QLatin1String("h") && name != QLatin1String("help") && !names.contains(dashedOptionName(name)))
                names << dashedOptionName(name);
        }
    }
    return names;
}

QString dashedOptionName(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

QString unknownOptionText(const QString& dashedName)
{
    return QStringLiteral("nieznana opcja \"%1\".").arg(dashedName);
}

QString parseErrorText(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    // Names only the first unknown option, with its dashes put back. Other errors, such as a
    // missing value, keep Qt's own text.
    return unknown.isEmpty() ? parser.errorText() : unknownOptionText(dashedOptionName(unknown.first()));
}

} // namespace norvane::cli
