/*
 * Carries out the history, restore and verify commands on the data files of a working folder. Each
 * command parses its arguments, answers a wrong command line or --help, checks the folder and then
 * works through a History object, returning the exit status as a number. Removing and restoring
 * first take the folder's lock, then look up the copy, ask for consent and act; listing and
 * verifying take no lock. Errors thrown as HistoryError are caught in the three run functions and
 * turned into a message and a status. The helpers print their own messages, so a caller that gets
 * a refusal just returns the status.
 */
#include "cli/HistoryCommand.h"

#include "cli/CommandOptions.h"
#include "cli/ErrorPrefix.h"
#include "cli/ExitStatus.h"
#include "cli/HelpText.h"
#include "platform/Console.h"
#include "platform/HistoryError.h"
#include "session/HistoryEvents.h"
#include "session/HistoryText.h"
#include "session/SessionLog.h"
#include "session/WorkingFolderCheck.h"
#include "session/history/History.h"
#include "session/history/HistoryLock.h"
#include "settings/RangedSetting.h"
#include "settings/SettingsFile.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>

namespace norvane::cli {

namespace {

using namespace norvane::history;

// One parsed command line, shared by the three commands. When error is set, parsing stopped early
// and the fields after it hold their defaults, so error has to be looked at first.
struct HistoryOptions {
    QString command; // history, restore or verify
    // Empty when the line could be parsed.
    QString error;
    bool help = false;
    // Absolute and cleaned, or empty when neither --dir nor the settings name a folder.
    QString folder;
    // The stamp of the copy to remove; empty means that history lists the copies.
    QString remove;
    bool yes = false;
    // What these mean depends on the command: restore takes a stamp and then file names, verify at
    // most one stamp, history none.
    QStringList positional;
};

// withRemove and withYes say which of the two options the command knows; the run functions check
// the number of positional arguments themselves.
HistoryOptions parseOptions(const QStringList& arguments, bool withRemove, bool withYes)
{
    HistoryOptions result;
    // value() gives an empty string where the list is too short, so a missing command word does no
    // harm here.
    result.command = arguments.value(1);
    QCommandLineParser parser;
    parser.addOptions(historyCommandOptions(withRemove, withYes));
    // The parser skips the first element as the program name, so the command word is cut out to
    // keep it from becoming a positional argument. "norvane restore S A --yes" is parsed as
    // "norvane S A --yes" and leaves S and A as positional. parse() reports a wrong line by its
    // result, where process() would end the program itself.
    if (!parser.parse(QStringList{arguments.value(0)} + arguments.mid(2))) {
        result.error = parseErrorText(parser);
        return result;
    }
    result.help = parser.isSet(QStringLiteral("help"));
    // Qt warns when asked about an option that was not added to the parser, so --yes and --remove
    // are queried just for commands that have them.
    result.yes = withYes && parser.isSet(QStringLiteral("yes"));
    if (withRemove)
        result.remove = parser.value(QStringLiteral("remove"));
    result.positional = parser.positionalArguments();
    // A folder named on the command line is taken from where the command
    // runs; without one, the window's working folder from kestro.ini.
    const QString folder = parser.isSet(QStringLiteral("dir"))
                               ? parser.value(QStringLiteral("dir"))
                               : loadSettings(settingsFilePath(), defaultWorkingFolder()).workingFolder;
    // An empty name must stay empty: made absolute, it would turn into the current directory and
    // the command would work on a folder nobody named. Run in /home/a, "../b/" becomes /home/b.
    result.folder = folder.isEmpty() ? folder : QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    return result;
}

// An error line of the command, after its name.
void printError(const QString& command, const QString& text)
{
    printErr(commandErrorPrefix(command) + text);
}

// The error has to be a full sentence, as the hint to the help is added right after it.
int usageError(const QStringList& arguments, const QString& error)
{
    printError(arguments.value(1), error + QStringLiteral(" Zobacz: norvane --help"));
    return toInt(ExitStatus::UsageError);
}

int folderError(const QString& command, const QString& text)
{
    printError(command, text);
    return toInt(ExitStatus::FolderError);
}

// False, with the line said, when the folder cannot be used: the checks and
// words of a session's start.
bool folderUsable(const HistoryOptions& options)
{
    const QString problem = workingFolderProblem(options.folder, false);
    if (problem.isEmpty())
        return true;
    // Both values go into one arg() call, which fills the markers in a single pass, so a folder
    // name that contains "%2" is printed as it is.
    printError(options.command, QStringLiteral("folder roboczy \"%1\" %2. Podaj folder opcją --dir.")
                                    .arg(QDir::toNativeSeparators(options.folder), problem));
    return false;
}

// Taken before any question, so that a folder another holds is refused at
// once; false, with the holder said, when another has it.
bool lockFolder(const QString& command, HistoryLock& lock)
{
    QString error;
    if (lock.acquire(&error)) {
        // A lock taken over from another holder is worth a line but is no error, so it is printed
        // without the command's prefix and the command goes on.
        if (!lock.takenOverLine().isEmpty())
            printErr(lock.takenOverLine());
        return true;
    }
    printError(command, error);
    return false;
}

// Yes in Polish or in English, in any case; anything else is the default, no.
bool isYes(const QString& answer)
{
    // The whole answer has to match: "TAK" agrees, "takk" and an empty line do not.
    static const QStringList yes{QStringLiteral("t"), QStringLiteral("tak"), QStringLiteral("y"), QStringLiteral("yes")};
    return yes.contains(answer, Qt::CaseInsensitive);
}

// On a terminal the question is asked; elsewhere only --yes agrees.
bool confirmed(const HistoryOptions& options, const QString& question)
{
    // --yes is looked at before the terminal, so a script that gives it is not held up by a
    // question.
    if (options.yes)
        return true;
    // Returning without reading keeps piped input from being taken for an answer.
    if (!inputIsTerminal())
        return false;
    writeErr(question + QStringLiteral(" [t/N] "));
    return isYes(readInputLine());
}

// Without a terminal the command line is wrong; on one, the answer was no.
int declined(const QString& command)
{
    // Meant to be called right after confirmed() returned false. That result doesn't say why, so
    // the terminal is checked again to tell a missing --yes from a refusal. A refusal is an
    // ordinary outcome and ends with success.
    if (!inputIsTerminal()) {
        printError(command, QStringLiteral("bez terminala potwierdź opcją --yes."));
        return toInt(ExitStatus::UsageError);
    }
    printErr(QStringLiteral("Anulowano; nic nie zmieniono."));
    return toInt(ExitStatus::Success);
}

// The lock object lives to the end of the function, so it spans the lookup, the question and the
// removal. Errors thrown on the way are caught in runHistoryCommand().
int removeGeneration(const HistoryOptions& options)
{
    HistoryLock lock(options.folder);
    if (!lockFolder(options.command, lock))
        return toInt(ExitStatus::FolderError);
    History history(options.folder);
    Generation generation;
    // Being found is enough here, so an incomplete copy can be removed although restore refuses
    // it.
    if (!history.findGeneration(options.remove, &generation)) {
        printError(options.command, QStringLiteral("nie ma kopii %1 w %2.")
                                        .arg(options.remove, QDir::toNativeSeparators(options.folder)));
        return toInt(ExitStatus::NotFound);
    }
    if (!confirmed(options, QStringLiteral("Usunąć kopię z %1 (%2)?").arg(generationTimeText(generation.stamp), options.remove)))
        return declined(options.command);
    history.removeGeneration(options.remove);
    // Reached when the removal has not thrown, so log and message don't report a copy that is
    // still there. The reason "user" tells this entry from the "prune" entries written after a
    // restore.
    SessionLog().write(generationRemovedEvent(options.remove, QStringLiteral("user")));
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
    // Fetched once, for comparison with every copy in the loop, and not at all when there are no
    // copies.
    const HashList current = history.currentSums();
    // Newest first, as in the window.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        // The first column is the stamp in the form that restore, verify and --remove take. Each
        // later arg() fills the lowest marker left: the file count goes to %4, the size to %5.
        QString line = QStringLiteral("%1  %2  %3  plików: %4  rozmiar: %5")
                           .arg(it->stamp.name(), generationTimeText(it->stamp), it->reasonText())
                           .arg(it->fileCount)
                           .arg(sizeText(it->totalBytes));
        // The number of differing files is given for complete copies; an incomplete one is marked
        // instead.
        line += it->complete ? QStringLiteral("  różnych od obecnych: %1").arg(differingFiles(it->sums, current))
                             : QStringLiteral("  niekompletna");
        printOut(line);
    }
    return toInt(ExitStatus::Success);
}

// Prints one labelled line per name and nothing for an empty list, so callers needn't check first.
void printNames(const QString& label, const QStringList& names)
{
    for (const QString& name : names)
        printOut(QStringLiteral("%1: %2").arg(label, name));
}

// The generation's own spelling of each name asked for; where names compare
// without regard to case, a data file name in any case is that file. Every
// name that is no data file name or that the generation does not hold is
// said, and then nothing is returned.
bool namesHeld(const QString& command, const QStringList& asked, const Generation& generation, QStringList* held)
{
    // The loop goes on after a bad name so that one run reports them all. held may already contain
    // good names when the result is false; it may be used only after true.
    bool allHeld = true;
    for (const QString& name : asked) {
        // A name of the wrong form gets this message alone; continue skips the lookup, which would
        // add a second one.
        if (!History::isDataFileName(name)) {
            printError(command, QStringLiteral("„%1” nie jest nazwą pliku z danymi (osiem cyfr szesnastkowych, "
                                               "kropka, dwie cyfry).")
                                    .arg(name));
            allHeld = false;
            continue;
        }
        QString found = generation.sums.contains(name) ? name : QString();
#ifdef Q_OS_WIN
        // Runs only when the exact spelling was not found and stops at the first match:
        // "0000000a.01" finds the stored "0000000A.01". Inside this loop held is the iterator and
        // hides the parameter of the same name.
        for (auto held = generation.sums.cbegin(); found.isEmpty() && held != generation.sums.cend(); ++held) {
            if (held.key().compare(name, Qt::CaseInsensitive) == 0)
                found = held.key();
        }
#endif
        // A name asked for twice is added once, so the count shown in the question is the number
        // of files. Comparing the stored spelling also catches the same file typed in different
        // case on Windows.
        if (found.isEmpty()) {
            printError(command, QStringLiteral("kopia %1 nie zawiera pliku %2.").arg(generation.stamp.name(), name));
            allHeld = false;
        } else if (!held->contains(found)) {
            *held << found;
        }
    }
    return allHeld;
}

// Turns an error thrown by the restore itself into messages and a status; the text common to all
// kinds comes first.
int restoreRefused(const QString& command, const QString& stamp, const HistoryError& failure)
{
    printError(command, failure.text());
    switch (failure.kind()) {
    // Lists the damaged files so that the operator can leave them out and name the others, as the
    // closing hint suggests.
    case HistoryError::Kind::Damaged:
        for (const QString& name : failure.names())
            printErr(QStringLiteral("uszkodzony: %1").arg(name));
        printErr(QStringLiteral("Nieuszkodzone pliki tej kopii można przywrócić pojedynczo: norvane restore %1 "
                                "NAZWA...")
                     .arg(stamp));
        return toInt(ExitStatus::Differences);
    case HistoryError::Kind::NotFound:
        return toInt(ExitStatus::NotFound);
    case HistoryError::Kind::Failure:
        break;
    }
    return toInt(ExitStatus::SessionError);
}

} // namespace

// Expects the program name and the command word as the first two arguments. Lists the copies, or
// removes one when --remove names it.
int runHistoryCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, true, true);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    // Help comes before the remaining checks, so it is shown even when surplus arguments stand
    // beside --help.
    if (options.help) {
        printOut(commandHelpText(arguments.value(1)));
        return toInt(ExitStatus::Success);
    }
    if (!options.positional.isEmpty())
        return usageError(arguments, QStringLiteral("nadmiarowy argument „%1”.").arg(options.positional.first()));
    // Listing changes nothing and asks nothing, so --yes without --remove is refused as a mistake.
    if (options.yes && options.remove.isEmpty())
        return usageError(arguments, QStringLiteral("--yes dotyczy tylko --remove."));
    if (!folderUsable(options))
        return toInt(ExitStatus::FolderError);
    try {
        return options.remove.isEmpty() ? listGenerations(options) : removeGeneration(options);
    } catch (const HistoryError& failure) {
        return folderError(options.command, failure.text());
    }
}

// Checks everything it can before asking, and asks before the restore starts. Two nested try
// blocks separate errors met while preparing, which end with the folder status, from those of the
// restore, which restoreRefused() sorts by kind.
int runRestoreCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, false, true);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    if (options.help) {
        printOut(commandHelpText(arguments.value(1)));
        return toInt(ExitStatus::Success);
    }
    if (options.positional.isEmpty())
        return usageError(arguments, QStringLiteral("podaj znacznik kopii (zobacz norvane history)."));
    if (!folderUsable(options))
        return toInt(ExitStatus::FolderError);
    const QString stamp = options.positional.first();
    try {
        HistoryLock lock(options.folder);
        // Declared in the outer block, the lock object outlives the question and the restore, so
        // the copy looked up below is the one that gets restored.
        if (!lockFolder(options.command, lock))
            return toInt(ExitStatus::FolderError);
        History history(options.folder);
        Generation generation;
        // generation is read only after it was found. An incomplete copy is reported as missing,
        // since it can't stand for the folder's earlier state.
        if (!history.findGeneration(stamp, &generation) || !generation.complete) {
            printError(options.command,
                       QStringLiteral("nie ma kopii %1 w %2.").arg(stamp, QDir::toNativeSeparators(options.folder)));
            return toInt(ExitStatus::NotFound);
        }
        QStringList names;
        // With a stamp alone the list stays empty, which means the whole copy. That is why a bad
        // name has to end the command here: if the only name asked for were wrong, going on with
        // an empty list would restore every file.
        if (!namesHeld(options.command, options.positional.mid(1), generation, &names)) {
            printErr(QStringLiteral("Nic nie zmieniono."));
            return toInt(ExitStatus::NotFound);
        }
        const QString question = names.isEmpty()
                                     ? QStringLiteral("Przywrócić pliki z danymi z kopii z %1?")
                                           .arg(generationTimeText(generation.stamp))
                                     : QStringLiteral("Przywrócić z kopii z %1 pliki (%2): %3?")
                                           .arg(generationTimeText(generation.stamp))
                                           .arg(names.size())
                                           .arg(shortNameList(names));
        if (!confirmed(options, question + QStringLiteral(" Obecne zostaną zachowane jako nowa kopia.")))
            return declined(options.command);
        // A rejected setting is reported but doesn't stop the restore, which goes on with the
        // value the setting object holds.
        const RangedSetting keep = readRangedSetting(settingsFilePath(), settingskeys::Keep);
        if (!keep.accepted())
            printErr(keep.rejectedLine);
        RestoreReport report;
        try {
            // This inner try catches the error before the outer one would, so a damaged copy gets
            // its own status and not the folder's.
            report = history.restore(stamp, QDateTime::currentDateTimeUtc(), keep.value, {}, names);
        } catch (const HistoryError& failure) {
            return restoreRefused(options.command, stamp, failure);
        }
        SessionLog log;
        log.write(restoreEvent(stamp, report));
        // Copies dropped by the restore are logged after the restore entry, one entry each.
        for (const QString& pruned : report.pruned)
            log.write(generationRemovedEvent(pruned, QStringLiteral("prune")));
        for (const QString& warning : report.warnings)
            printErr(warning);
        // A null stamp means that no new copy was kept, so there is none to name. Warnings above
        // are printed without changing the final status.
        if (!report.kept.isNull())
            printOut(QStringLiteral("Poprzednie pliki z danymi zachowano jako kopię %1.").arg(report.kept.name()));
        printOut(QStringLiteral("Przywrócono kopię %1: zastąpione %2, usunięte %3, bez zmian %4.")
                     .arg(stamp)
                     .arg(report.replaced.size())
                     .arg(report.removed.size())
                     .arg(report.unchanged.size()));
        return toInt(ExitStatus::Success);
    } catch (const HistoryError& failure) {
        return folderError(options.command, failure.text());
    }
}

// Compares the folder, or one copy when a stamp is given, with its list of checksums. Files are
// not changed, so there is no lock and no question.
int runVerifyCommand(const QStringList& arguments)
{
    const HistoryOptions options = parseOptions(arguments, false, false);
    if (!options.error.isEmpty())
        return usageError(arguments, options.error);
    if (options.help) {
        printOut(commandHelpText(arguments.value(1)));
        return toInt(ExitStatus::Success);
    }
    // The second argument is the first one too many, so that is the one named.
    if (options.positional.size() > 1)
        return usageError(arguments, QStringLiteral("nadmiarowy argument „%1”.").arg(options.positional[1]));
    if (!folderUsable(options))
        return toInt(ExitStatus::FolderError);
    // An empty stamp, as when no argument is given, selects the folder itself in all the steps
    // below.
    const QString stamp = options.positional.value(0);
    try {
        const History history(options.folder);
        const VerifyReport report = stamp.isEmpty() ? history.verifyFolder() : history.verifyGeneration(stamp);
        // Logged before the results are judged, so a check that found no list leaves an entry too.
        SessionLog().write(verifyEvent(stamp.isEmpty() ? QStringLiteral("folder") : stamp, report));
        // Printed ahead of the test for the list, so incomplete files are shown even when there is
        // nothing to compare with.
        printNames(QStringLiteral("niekompletny"), report.partial);
        if (!report.listFound) {
            printError(options.command, stamp.isEmpty() ? QStringLiteral("brak %1 – nie ma z czym porównać.")
                                                              .arg(QDir::toNativeSeparators(history.manifestPath()))
                                                        : QStringLiteral("nie ma kopii %1 w %2.")
                                                              .arg(stamp, QDir::toNativeSeparators(options.folder)));
            return toInt(ExitStatus::NotFound);
        }
        printNames(QStringLiteral("zmieniony"), report.changed);
        printNames(QStringLiteral("brak"), report.missing);
        printNames(QStringLiteral("nowy"), report.added);
        printOut(verifySummary(stamp.isEmpty() ? QStringLiteral("Folder roboczy") : QStringLiteral("Kopia %1").arg(stamp),
                               report));
        // Differences have a status of their own, so a script can tell them from a missing list
        // and from a folder that can't be used.
        return toInt(report.matches() ? ExitStatus::Success : ExitStatus::Differences);
    } catch (const HistoryError& failure) {
        return folderError(options.command, failure.text());
    }
}

} // namespace norvane::cli
