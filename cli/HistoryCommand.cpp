/*
 * Carries out the history, restore and verify commands on the data file copies kept under a
 * working folder. Each command parses its arguments, deals with wrong usage and --help, checks
 * that the folder exists and only then builds a History on it. Removal and restore, the two that
 * change files, look the copy up, ask for consent and take a HistoryLock, in that order. Results
 * go to standard output, questions and refusals to standard error, and a HistoryError raised by
 * that work becomes an exit status.
 */
#include "cli/HistoryCommand.h"

#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "session/history/History.h"
#include "session/history/HistoryError.h"
#include "session/history/HistoryLock.h"
#include "session/history/KeepSetting.h"
#include "settings/SettingsFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace norvane::cli {

namespace {

using namespace norvane::history;

// What one of the three commands was given. When error is set the other fields are not filled in
// and must not be used.
struct HistoryOptions {
    QString error;
    bool help = false;
    QString folder;
    QString remove;
    bool yes = false;
    QStringList positional;
};

// withRemove and withYes say which options the command knows; one it does not know is refused as
// unknown, so verify --yes is a usage error.
HistoryOptions parseOptions(const QStringList& arguments, bool withRemove, bool withYes)
{
    HistoryOptions result;
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("dir"), QString(), QStringLiteral("FOLDER")));
    if (withRemove)
        parser.addOption(QCommandLineOption(QStringLiteral("remove"), QString(), QStringLiteral("STAMP")));
    if (withYes)
        parser.addOption(QCommandLineOption(QStringLiteral("yes")));
    // parse() skips the first entry as the program name, so the command word at index 1 is cut
    // out: norvane history --dir x becomes norvane --dir x. Unlike process(), it reports errors
    // and does not end the program.
    if (!parser.parse(QStringList{arguments.value(0)} + arguments.mid(2))) {
        const QStringList unknown = parser.unknownOptionNames();
        // No unknown name means another error, such as --dir without a value, which Qt words
        // itself. Otherwise the dashes are put back by length: x gives -x, foo gives --foo.
        result.error = unknown.isEmpty() ? parser.errorText()
                                         : QStringLiteral("nieznana opcja %1%2.")
                                               .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                                    unknown.first());
        return result;
    }
    result.help = parser.isSet(QStringLiteral("help"));
    // Qt warns when asked about an option that was never added, hence the test of withYes first.
    result.yes = withYes && parser.isSet(QStringLiteral("yes"));
    if (withRemove)
        result.remove = parser.value(QStringLiteral("remove"));
    result.positional = parser.positionalArguments();
    // A folder named on the command line is taken from where the command
    // runs; without one, the window's working folder from kestro.ini.
    const QString folder = parser.isSet(QStringLiteral("dir"))
                               ? parser.value(QStringLiteral("dir"))
                               : loadSettings(settingsFilePath(), defaultWorkingFolder()).workingFolder;
    // An empty path stays empty for folderUsable() to refuse; made absolute, it would turn into
    // the current directory. Otherwise ../data given in /home/u/work becomes /home/u/data.
    result.folder = folder.isEmpty() ? folder : QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    return result;
}

int usageError(const QStringList& arguments, const QString& error)
{
    // The error text has to end as a sentence, since the pointer to --help follows it on the same
    // line.
    printErr(QStringLiteral("norvane %1: %2 Zobacz: norvane --help").arg(arguments.value(1), error));
    return toInt(ExitStatus::UsageError);
}

int folderError(const QString& text)
{
    printErr(QStringLiteral("norvane: %1").arg(text));
    return toInt(ExitStatus::FolderError);
}

// False, with the line said, when the folder is not there.
bool folderUsable(const QString& folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    printErr(QStringLiteral("norvane: folder roboczy \"%1\" nie istnieje. Podaj folder opcją --dir.")
                 .arg(QDir::toNativeSeparators(folder)));
    return false;
}

QString localTime(const GenerationStamp& stamp)
{
    return stamp.start().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString sizeText(qint64 bytes)
{
    // Steps of 1024, with one decimal above plain bytes: 1023 gives "1023 B", 1536 "1.5 KB",
    // 1048576 "1.0 MB".
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// On a terminal the question is asked; elsewhere only --yes agrees.
bool confirmed(const HistoryOptions& options, const QString& question)
{
    if (options.yes)
        return true;
    if (!inputIsTerminal())
        return false;
    // The question goes to standard error so that redirected output holds results only.
    writeErr(question + QStringLiteral(" [t/N] "));
    const QString answer = readInputLine().toLower();
    // Case does not matter, and anything else means no, including a bare Enter or the end of
    // input.
    return answer == QLatin1String("t") || answer == QLatin1String("tak");
}

// Without a terminal the command line is wrong; on one, the answer was no.
int declined()
{
    // confirmed() gives false in both cases, so the terminal is tested again to tell them apart.
    if (!inputIsTerminal()) {
        printErr(QStringLiteral("norvane: bez terminala potwierdź opcją --yes."));
        return toInt(ExitStatus::UsageError);
    }
    printErr(QStringLiteral("Anulowano; nic nie zmieniono."));
    return toInt(ExitStatus::Success);
}

// The copy need not be complete, so a broken one can be removed though it cannot be restored. A
// HistoryError from here is caught in runHistoryCommand().
int removeGeneration(const HistoryOptions& options)
{
    History history(options.folder);
    Generation generation;
    if (!history.findGeneration(options.remove, &generation)) {
        printErr(QStringLiteral("norvane: nie ma kopii %1 w %2.").arg(options.remove, QDir::toNativeSeparators(options.folder)));
        return toInt(ExitStatus::NotFound);
    }
    if (!confirmed(options, QStringLiteral("Usunąć kopię z %1 (%2)?").arg(localTime(generation.stamp), options.remove)))
        return declined();
    // Locked only after the answer, so an open question does not keep the folder from others; the
    // lock object lives until the function returns.
    HistoryLock lock(options.folder);
    QString error;
    if (!lock.acquire(&error))
        return folderError(error);
    history.removeGeneration(options.remove);
    printOut(QStringLiteral("Usunięto kopię %1.").arg(options.remove));
    return toInt(ExitStatus::Success);
}

int listGenerations(const HistoryOptions& options)
{
    const History history(options.folder);
    const QList<Generation> list = history.generations();
    printOut(QStringLiteral("Folder roboczy: %1").arg(QDir::toNativeSeparators(options.folder)));
    if (list.isEmpty()) {
        printOut(QStringLiteral("Brak poprzednich kopii."));
        return toInt(ExitStatus::Success);
    }
    // Taken once, since each complete copy is compared with the same current files.
    const HashList current = history.currentSums();
    for (const Generation& generation : list) {
        QString line = QStringLiteral("%1  %2  plików: %3  rozmiar: %4")
                           .arg(generation.stamp.name(), localTime(generation.stamp))
                           .arg(generation.fileCount)
                           .arg(sizeText(generation.totalBytes));
        // An incomplete copy gets the word niekompletna in place of a count of differing files.
        line += generation.complete
                    ? QStringLiteral("  różnych od obecnych: %1").arg(differingFiles(generation.sums, current))
                    : QStringLiteral("  niekompletna");
        printOut(line);
    }
    return toInt(ExitStatus::Success);
}

void printNames(const QString& label, const QStringList& names)
{
    for (const QString& name : names)
        printOut(QStringLiteral("%1: %2").arg(label, name));
}

} // namespace

int runHistoryCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, true, true);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    if (options.help) {
        printOut(QStringLiteral("Użycie: norvane history [--dir FOLDER]\n"
                                "       norvane history --remove ZNACZNIK [--dir FOLDER] [--yes]\n"
                                "Poprzednie kopie plików z danymi (.norvane/history) albo usunięcie jednej."));
        return toInt(ExitStatus::Success);
    }
    if (!options.positional.isEmpty())
        return usageError(arguments, QStringLiteral("nadmiarowy argument „%1”.").arg(options.positional.first()));
    // Listing asks nothing, so without --remove there is nothing for --yes to confirm.
    if (options.yes && options.remove.isEmpty())
        return usageError(arguments, QStringLiteral("--yes dotyczy tylko --remove."));
    if (!folderUsable(options.folder))
        return toInt(ExitStatus::FolderError);
    try {
        return options.remove.isEmpty() ? listGenerations(options) : removeGeneration(options);
    } catch (const HistoryError& failure) {
        return folderError(failure.text());
    }
}

int runRestoreCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, false, true);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    if (options.help) {
        printOut(QStringLiteral("Użycie: norvane restore ZNACZNIK [--dir FOLDER] [--yes]\n"
                                "Przywraca pliki z danymi z poprzedniej kopii; obecne zostają zachowane jako "
                                "nowa kopia."));
        return toInt(ExitStatus::Success);
    }
    // Exactly one stamp is expected; positional[1] is read only with two or more, as the empty
    // case is taken first.
    if (options.positional.size() != 1)
        return usageError(arguments, options.positional.isEmpty()
                                         ? QStringLiteral("podaj znacznik kopii (zobacz norvane history).")
                                         : QStringLiteral("nadmiarowy argument „%1”.").arg(options.positional[1]));
    if (!folderUsable(options.folder))
        return toInt(ExitStatus::FolderError);
    const QString stamp = options.positional.first();
    try {
        History history(options.folder);
        Generation generation;
        // An incomplete copy is treated like one that does not exist, status 9, before the user is
        // asked.
        if (!history.findGeneration(stamp, &generation) || !generation.complete) {
            printErr(QStringLiteral("norvane: nie ma kopii %1 w %2.").arg(stamp, QDir::toNativeSeparators(options.folder)));
            return toInt(ExitStatus::NotFound);
        }
        if (!confirmed(options, QStringLiteral("Przywrócić pliki z danymi z kopii z %1? Obecne zostaną zachowane "
                                               "jako nowa kopia.")
                                    .arg(localTime(generation.stamp))))
            return declined();
        // As in removal, the lock comes after the question; from here until the block ends,
        // restore() works under it.
        HistoryLock lock(options.folder);
        QString error;
        if (!lock.acquire(&error))
            return folderError(error);
        const KeepSetting keep = readKeepSetting(settingsFilePath());
        if (!keep.rejectedLine.isEmpty())
            printErr(keep.rejectedLine);
        RestoreReport report;
        // The inner try keeps two kinds of failure apart: one within restore(), when files may
        // already have been replaced, gives 1, while one before it reaches the outer catch and
        // gives 4.
        try {
            report = history.restore(stamp, QDateTime::currentDateTimeUtc(), keep.keep);
        } catch (const HistoryError& failure) {
            printErr(QStringLiteral("norvane: %1").arg(failure.text()));
            return toInt(ExitStatus::SessionError);
        }
        // A null stamp means that no earlier files were kept, so there is no copy to name.
        if (!report.kept.isNull())
            printOut(QStringLiteral("Poprzednie pliki z danymi zachowano jako kopię %1.").arg(report.kept.name()));
        printOut(QStringLiteral("Przywrócono kopię %1: zastąpione %2, usunięte %3, bez zmian %4.")
                     .arg(stamp)
                     .arg(report.replaced.size())
                     .arg(report.removed.size())
                     .arg(report.unchanged.size()));
        return toInt(ExitStatus::Success);
    } catch (const HistoryError& failure) {
        return folderError(failure.text());
    }
}

int runVerifyCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, false, false);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    if (options.help) {
        printOut(QStringLiteral("Użycie: norvane verify [--dir FOLDER] [ZNACZNIK]\n"
                                "Sprawdza pliki z danymi folderu z jego .norvane/SHA256SUMS albo kopię z jej "
                                "własnym SHA256SUMS."));
        return toInt(ExitStatus::Success);
    }
    if (options.positional.size() > 1)
        return usageError(arguments, QStringLiteral("nadmiarowy argument „%1”.").arg(options.positional[1]));
    if (!folderUsable(options.folder))
        return toInt(ExitStatus::FolderError);
    // Without an argument value(0) gives an empty string, which selects the folder itself with its
    // manifest instead of a copy.
    const QString stamp = options.positional.value(0);
    try {
        const History history(options.folder);
        const VerifyReport report = stamp.isEmpty() ? history.verifyFolder() : history.verifyGeneration(stamp);
        // Printed ahead of the listFound test, so incomplete files are named even when there is
        // nothing to compare with.
        printNames(QStringLiteral("niekompletny"), report.partial);
        if (!report.listFound) {
            printErr(stamp.isEmpty() ? QStringLiteral("norvane: brak %1 – nie ma z czym porównać.")
                                           .arg(QDir::toNativeSeparators(history.manifestPath()))
                                     : QStringLiteral("norvane: nie ma kopii %1 w %2.")
                                           .arg(stamp, QDir::toNativeSeparators(options.folder)));
            return toInt(ExitStatus::NotFound);
        }
        printNames(QStringLiteral("zmieniony"), report.changed);
        printNames(QStringLiteral("brak"), report.missing);
        printNames(QStringLiteral("nowy"), report.added);
        const QString what = stamp.isEmpty() ? QStringLiteral("Folder roboczy") : QStringLiteral("Kopia %1").arg(stamp);
        if (report.matches()) {
            printOut(QStringLiteral("%1: wszystkie pliki z danymi są zgodne.").arg(what));
            return toInt(ExitStatus::Success);
        }
        // With one file changed and one new, the lines zmieniony and nowy name them, the totals
        // read 1, 0 and 1, and the status is 8.
        printOut(QStringLiteral("%1: różnice – zmienione %2, brakujące %3, nowe %4.")
                     .arg(what)
                     .arg(report.changed.size())
                     .arg(report.missing.size())
                     .arg(report.added.size()));
        return toInt(ExitStatus::Differences);
    } catch (const HistoryError& failure) {
        return folderError(failure.text());
    }
}

} // namespace norvane::cli
