#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace norvane::cli {

// The options of the commands, each written here once: the parsers take
// them from here, and an option given where a command should stand is
// recognised by them.

// read and write.
QList<QCommandLineOption> sessionCommandOptions();
// history and restore (verify takes --dir alone); --remove and --yes where asked for.
QList<QCommandLineOption> historyCommandOptions(bool withRemove, bool withYes);
// Every option of every command as written: "--port", "-q".
QStringList commandOptionNames();

// "--port" for "port", "-q" for "q".
QString dashedOptionName(const QString& name);
// The line for an option no command knows: "nieznana opcja "--bogus".".
QString unknownOptionText(const QString& dashedName);
// Why the parser refused the arguments, in the same words.
QString parseErrorText(const QCommandLineParser& parser);

} // namespace norvane::cli
