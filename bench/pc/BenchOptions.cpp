/*
 * Turns the command line into a BenchOptions in one pass over pairs of option and value, and holds
 * the usage text. Folder, timeout and line settings go to single fields, where a repeated option
 * replaces the earlier value, while steps are appended and so keep their order and repeats. A
 * setting may follow the steps it applies to, because the caller gets the options only as a whole.
 * The first bad argument ends the pass with its reason in error; a missing folder or an empty step
 * list is found after it.
 */
#include "bench/pc/BenchOptions.h"

namespace norvane::bench {

std::optional<BenchOptions> parseBenchOptions(const QStringList& arguments, QString* error)
{
    BenchOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        // Comes before the name is looked at, so a lone --help is reported as needing a value, not
        // as unknown.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(name);
            return std::nullopt;
        }
        // Moves past the value, which is taken as it stands even when it looks like an option:
        // --folder --read names a folder "--read".
        const QString value = arguments[++i];
        if (name == QLatin1String("--folder")) {
            options.folder = value;
        } else if (name == QLatin1String("--timeout")) {
            bool ok = false;
            options.sessionTimeoutS = value.toInt(&ok);
            // Both tests are needed: ok is false for text and for numbers too large for an int,
            // while 0 and -5 convert well and fail the range.
            if (!ok || options.sessionTimeoutS <= 0) {
                *error = QStringLiteral("--timeout: '%1' is not a positive number").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--baud")) {
            bool ok = false;
            options.line.baudRate = value.toInt(&ok);
            if (!ok || options.line.baudRate <= 0) {
                *error = QStringLiteral("--baud: '%1' is not a positive number").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--settle-ms")) {
            bool ok = false;
            options.line.settleMs = value.toInt(&ok);
            // Zero cannot be asked for here, since settleMs 0 means that no SettleMs is written;
            // leaving the option out gives that.
            if (!ok || options.line.settleMs <= 0) {
                *error = QStringLiteral("--settle-ms: '%1' is not a positive number").arg(value);
                return std::nullopt;
            }
        } else if (name == QLatin1String("--read")) {
            options.steps.append({BenchStep::Read, value});
        } else if (name == QLatin1String("--write")) {
            options.steps.append({BenchStep::Write, value});
        } else if (name == QLatin1String("--idle")) {
            bool ok = false;
            // The conversion must stand first, because it sets the ok that the right-hand side
            // reads. The step keeps the text, not the number.
            if (value.toInt(&ok) <= 0 || !ok) {
                *error = QStringLiteral("--idle: '%1' is not a positive number").arg(value);
                return std::nullopt;
            }
            options.steps.append({BenchStep::Idle, value});
        } else if (name == QLatin1String("--figures")) {
            options.steps.append({BenchStep::Figures, value});
        } else {
            *error = QStringLiteral("unknown option %1").arg(name);
            return std::nullopt;
        }
    }
    // An empty value given to --folder ends here as well.
    if (options.folder.isEmpty()) {
        *error = QStringLiteral("missing --folder");
        return std::nullopt;
    }
    if (options.steps.isEmpty()) {
        *error = QStringLiteral("nothing to do: give --read, --write, --idle or --figures");
        return std::nullopt;
    }
    return options;
}

QString benchUsage()
{
    // The raw string prints its line breaks and indents as typed. The defaults 900 and 19200
    // repeat those in BenchOptions.h and have to change with them.
    return QStringLiteral(R"(Usage: norvane-bench-pc --folder DIR [--timeout S] [--baud B] [--settle-ms MS] STEP...

Runs the program's own windows on the offscreen platform and works them as an
operator would, one step after another:
  --read LINK     press Odczyt with COM1 mapped to LINK (waiting for LINK to
                  appear), answer Yes to the old-data question, wait until the
                  device has ended the session and gone, then press Reset
  --write LINK    the same with Zapis
  --idle S        press Zapis on a pseudo-terminal of its own whose far end
                  stays silent, measure the CPU time of S seconds, press Reset
  --figures LABEL report open descriptors and resident memory now
The working folder is DIR; a session may take at most --timeout seconds
(default 900). The settings file gives the line --baud (default 19200) 8E1 and,
with --settle-ms, SettleMs=MS; without it the program chooses its default
settle time. Every step prints one "pc:" line on stdout: a session's wall_us
runs from the click to the line's loss, its end_us to the end-of-session line,
its stall_us is the longest a timer due every 10 ms waited beyond that.
The last line gives the peak resident memory. Exit status 0 when every step
went as expected.
)");
}

} // namespace norvane::bench
