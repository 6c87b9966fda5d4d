/*
 * Turns the command line of norvane-device into a checked DeviceOptions or a one-line error, and
 * holds the help text. parseCommandLine declares the options and lets QCommandLineParser split the
 * arguments; interpret then reads the values in a fixed order: command, link, line settings, line
 * model, and last what belongs to save or load. Helpers that check one value and the checks that
 * compare options with each other both throw OptionError, so the first error found ends the work,
 * and parseCommandLine is where it is caught. An option that is not given leaves the default of
 * its field standing.
 */
#include "tools/norvane-device/DeviceOptions.h"

#include "tools/norvane-device/DataFileName.h"
#include "tools/norvane-device/LengthField.h"
#include "tools/norvane-device/PtyMaster.h"

#include <QCommandLineParser>

#include <algorithm>
#include <iterator>

namespace norvane::device {

namespace {

// The rates are written out again in the --baud error text and in the help text, so a change here
// has to be made in all three places.
const QList<int> BaudRates{1200, 2400, 4800, 9600, 19200, 38400};

struct NamedLine {
    const char *name;
    LineKind kind;
};
// The models that are chosen by name alone. LineKind::Pauses is not in the table because its text
// carries a range behind the name; lineModel recognises it by PausesPrefix instead.
constexpr NamedLine LineKinds[] = {
    {"whole", LineKind::Whole},
    {"usb", LineKind::Usb},
    {"uart", LineKind::Uart},
    {"anycut", LineKind::AnyCut},
};
const QLatin1String PausesPrefix("pauses:");
// Upper limits for one pause, the first for plain numbers and the second for numbers with a c
// behind them. The help text states both.
constexpr int LongestPauseMs = 2000;
constexpr int LongestPauseCharacters = 200;

// Carries the finished one-line message from the check that failed up to parseCommandLine. It has
// no base class, so a handler for std::exception would not catch it.
class OptionError {
public:
    explicit OptionError(QString text) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Reads the whole value of an option as a decimal number and keeps it within low..high, both
// allowed. Callers narrow the result to int or quint32 without a further check, so the range they
// pass must fit the type they cast to. When an option is repeated, QCommandLineParser hands out
// its last value.
qint64 number(const QCommandLineParser &parser, const QString &name, qint64 low, qint64 high)
{
    const QString text = parser.value(name);
    bool ok = false;
    // A number too large for qint64 also clears ok, so it is reported as not being a number rather
    // than as out of range.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw OptionError(QStringLiteral("--%1: '%2' is not a number").arg(name, text));
    if (value < low || value > high)
        throw OptionError(QStringLiteral("--%1: %2 is outside %3..%4").arg(name, text).arg(low).arg(high));
    return value;
}

// One number of a value made of parts, such as the 300 of "6:300".
int part(const QString &name, const QString &text, const QString &what, int low, int high)
{
    // Works like number(), but on a piece of text already cut out of the value; what names that
    // piece in the message, so that "6:x" for --pause-after is reported as: pause 'x' is not a
    // number. An empty piece fails here too.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw OptionError(QStringLiteral("--%1: %2 '%3' is not a number").arg(name, what, text));
    if (value < low || value > high)
        throw OptionError(QStringLiteral("--%1: %2 %3 is outside %4..%5").arg(name, what, text).arg(low).arg(high));
    return value;
}

// "LOW-HIGH" or "N", each in milliseconds or, with a c behind every number,
// in character times.
PauseRange pauseRange(const QString &text)
{
    const QString name = QStringLiteral("line");
    // The split keeps empty pieces: "-5" becomes an empty bound and "5", and part() then refuses
    // the empty one. Splitting an empty text still gives one piece, which is why emptiness is
    // tested separately.
    const QStringList bounds = text.split(QLatin1Char('-'));
    if (text.isEmpty() || bounds.size() > 2)
        throw OptionError(QStringLiteral("--line: pauses '%1' is not MS, LOW-HIGH, Nc or LOWc-HIGHc").arg(text));
    PauseRange range;
    // The first bound decides the unit and the loop holds the other one to it: "17c-18c" is in
    // character times, "150-190" in milliseconds, and "17c-190" is refused as a mixture.
    range.characterTimes = bounds.first().endsWith(QLatin1Char('c'));
    QList<int> values;
    // Each bound is a copy because the c has to be cut off before part() reads the digits; toInt
    // would refuse "17c".
    for (QString bound : bounds) {
        if (bound.endsWith(QLatin1Char('c')) != range.characterTimes)
            throw OptionError(QStringLiteral("--line: pauses '%1' mixes milliseconds and character times").arg(text));
        if (range.characterTimes)
            bound.chop(1);
        values.append(range.characterTimes ? part(name, bound, QStringLiteral("pause"), 1, LongestPauseCharacters)
                                           : part(name, bound, QStringLiteral("pause"), 1, LongestPauseMs));
    }
    // With a single number the list has one entry, which is both first and last, so "300" gives
    // low = high = 300, a pause of fixed length. "150-190" gives low 150 and high 190.
    range.low = values.first();
    range.high = values.last();
    if (range.low > range.high)
        throw OptionError(QStringLiteral("--line: pauses '%1' run from more to less").arg(text));
    return range;
}

// The parts of a value such as "6:300", fewest to most of them.
QStringList parts(const QCommandLineParser &parser, const QString &name, const QString &form, int fewest, int most)
{
    // Only the number of pieces is checked here, not what they hold. "6:" passes as two pieces,
    // the second empty, and is refused later when part() reads it.
    const QStringList items = parser.value(name).split(QLatin1Char(':'));
    if (items.size() < fewest || items.size() > most)
        throw OptionError(QStringLiteral("--%1: '%2' is not %3").arg(name, parser.value(name), form));
    return items;
}

// Reports the first of the names that is set. Each command passes the options that belong to the
// other one, so that a misplaced option is an error instead of being silently ignored. An option
// that goes with only one command has to be added to the other command's list.
void refuse(const QCommandLineParser &parser, const QStringList &names, const QString &command)
{
    for (const QString &name : names) {
        if (parser.isSet(name))
            throw OptionError(QStringLiteral("--%1 is not an option of %2").arg(name, command));
    }
}

// Reads --line before the options that depend on it, because --latency and --line-seed are checked
// against the kind chosen here. Their place on the command line does not matter.
LineModelOptions lineModel(const QCommandLineParser &parser)
{
    LineModelOptions model;
    if (parser.isSet(QStringLiteral("line"))) {
        const QString text = parser.value(QStringLiteral("line"));
        // The search also runs for a "pauses:" text and finds nothing then; the prefix is tested
        // first below, so the end iterator counts as an error only for other texts. "pauses"
        // without the colon matches neither and is refused.
        const auto named = std::find_if(std::begin(LineKinds), std::end(LineKinds),
                                        [&](const NamedLine &line) { return text == QLatin1String(line.name); });
        if (text.startsWith(PausesPrefix)) {
            model.kind = LineKind::Pauses;
            // For "pauses:150-190" the prefix is 7 characters long, and pauseRange gets "150-190".
            model.pauses = pauseRange(text.mid(PausesPrefix.size()));
        } else if (named == std::end(LineKinds)) {
            throw OptionError(QStringLiteral("--line: '%1' is not whole, usb, uart, anycut or pauses:RANGE").arg(text));
        } else {
            model.kind = named->kind;
        }
    }
    if (parser.isSet(QStringLiteral("latency"))) {
        if (model.kind != LineKind::Usb)
            throw OptionError(QStringLiteral("--latency goes with --line usb"));
        model.latency = std::chrono::milliseconds(number(parser, QStringLiteral("latency"), 1, 255));
    }
    // The seed is accepted only for the kinds that draw piece sizes or pauses at random; for whole
    // and usb it would have no effect.
    if (parser.isSet(QStringLiteral("line-seed"))) {
        if (model.kind != LineKind::Uart && model.kind != LineKind::AnyCut && model.kind != LineKind::Pauses)
            throw OptionError(QStringLiteral("--line-seed goes with --line uart, anycut or pauses:RANGE"));
        // The upper limit is the largest quint32, so the cast loses nothing. number() works in
        // qint64 because an int could not hold this range.
        model.seed = quint32(number(parser, QStringLiteral("line-seed"), 0, 4294967295LL));
    }
    const QString pauseAfter = QStringLiteral("pause-after");
    if (parser.isSet(pauseAfter)) {
        // Exactly two pieces are required: "6:300" sets byte 6 and a pause of 300 ms. This option
        // is not tied to a line kind, so it is accepted with whole as well.
        const QStringList items = parts(parser, pauseAfter, QStringLiteral("BYTE:MS"), 2, 2);
        // The largest message has 512 bytes, so a limit of 511 leaves at least one byte to follow
        // the pause.
        model.pauseAfterByte = part(pauseAfter, items[0], QStringLiteral("byte"), 1, 511);
        model.pauseAfter = std::chrono::milliseconds(part(pauseAfter, items[1], QStringLiteral("pause"), 1, 60000));
    }
    return model;
}

// Builds the options from a parser that has already split the arguments without error. It either
// returns a complete set or throws; a half-filled DeviceOptions never gets out.
DeviceOptions interpret(const QCommandLineParser &parser)
{
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        throw OptionError(QStringLiteral("missing command: save or load"));
    // Taking the command out of the list leaves only file names in positional, which the save and
    // load branches below rely on.
    const QString command = positional.takeFirst();
    DeviceOptions options;
    if (command == QLatin1String("save"))
        options.command = Command::Save;
    else if (command == QLatin1String("load"))
        options.command = Command::Load;
    else
        throw OptionError(QStringLiteral("unknown command '%1' (save or load)").arg(command));

    const bool port = parser.isSet(QStringLiteral("port"));
    const bool pty = parser.isSet(QStringLiteral("pty"));
    if (port && pty)
        throw OptionError(QStringLiteral("--port and --pty exclude each other"));
    // Tested before the link path is read, so on a system without pseudo-terminals the user learns
    // that first, whatever path was given.
    if (pty && !PtyMaster::supported())
        throw OptionError(QStringLiteral("--pty is not available on this system"));
    if (pty) {
        options.link.ptyLink = parser.value(QStringLiteral("pty"));
        if (options.link.ptyLink.isEmpty())
            throw OptionError(QStringLiteral("--pty needs the path of the link to make"));
    } else {
        // value() is empty for an option that is not set, so the one test below covers a missing
        // --port as well as an empty one.
        options.link.path = parser.value(QStringLiteral("port"));
        if (options.link.path.isEmpty())
            throw OptionError(QStringLiteral("missing --port (or --pty)"));
    }
    if (parser.isSet(QStringLiteral("wait-open"))) {
        if (!pty)
            throw OptionError(QStringLiteral("--wait-open goes with --pty"));
        // The upper limit is 24 hours: 24 * 60 * 60 * 1000 ms. Without the option the field keeps
        // its default.
        options.link.waitOpen = std::chrono::milliseconds(number(parser, QStringLiteral("wait-open"), 1, 86400000));
    }

    if (parser.isSet(QStringLiteral("baud"))) {
        const QString text = parser.value(QStringLiteral("baud"));
        bool ok = false;
        // The text is compared as a number, not as typed, and a text that is no number is reported
        // with the same message as a rate that is not in the list.
        const int baud = text.toInt(&ok);
        if (!ok || !BaudRates.contains(baud))
            throw OptionError(QStringLiteral("--baud: '%1' is not one of 1200, 2400, 4800, 9600, 19200, 38400").arg(text));
        options.link.line.baudRate = baud;
    }
    if (parser.isSet(QStringLiteral("data-bits"))) {
        const QString text = parser.value(QStringLiteral("data-bits"));
        // Comparing the text itself refuses spellings such as "08" that toInt would take, and
        // means that the conversion below cannot fail.
        if (text != QLatin1String("7") && text != QLatin1String("8"))
            throw OptionError(QStringLiteral("--data-bits: '%1' is not 7 or 8").arg(text));
        options.link.line.dataBits = text.toInt();
    }
    if (parser.isSet(QStringLiteral("parity"))) {
        // Lower-case letters are accepted, "e" being stored as 'E'. The message below reads the
        // value again so that it shows what the user typed, not the upper-case form.
        const QString text = parser.value(QStringLiteral("parity")).toUpper();
        if (text != QLatin1String("E") && text != QLatin1String("O") && text != QLatin1String("N"))
            throw OptionError(QStringLiteral("--parity: '%1' is not E, O or N").arg(parser.value(QStringLiteral("parity"))));
        options.link.line.parity = text.at(0).toLatin1();
    }
    if (parser.isSet(QStringLiteral("stop-bits"))) {
        const QString text = parser.value(QStringLiteral("stop-bits"));
        if (text != QLatin1String("1") && text != QLatin1String("2"))
            throw OptionError(QStringLiteral("--stop-bits: '%1' is not 1 or 2").arg(text));
        options.link.line.stopBits = text.toInt();
    }
    options.link.model = lineModel(parser);
    if (parser.isSet(QStringLiteral("wake-repeat")))
        options.wakeRepeat = std::chrono::milliseconds(number(parser, QStringLiteral("wake-repeat"), 1, 3600000));
    options.strayByte = parser.isSet(QStringLiteral("stray-byte"));
    if (parser.isSet(QStringLiteral("answer-timeout")))
        options.answerTimeout = std::chrono::milliseconds(number(parser, QStringLiteral("answer-timeout"), 1, 3600000));
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    // Empty when --out is not given. save goes on without it, while load refuses that further
    // down.
    options.out = parser.value(QStringLiteral("out"));

    if (options.command == Command::Save) {
        // These two waits belong to load. The options read above apply to both commands and are
        // not tested here.
        refuse(parser, {QStringLiteral("end-wait"), QStringLiteral("header-wait")}, command);
        if (!positional.isEmpty())
            throw OptionError(QStringLiteral("save takes no file names ('%1')").arg(positional.first()));
        const bool dir = parser.isSet(QStringLiteral("dir"));
        const bool generate = parser.isSet(QStringLiteral("generate"));
        // Equal means both set or neither set, so this one comparison demands exactly one source
        // for the files.
        if (dir == generate)
            throw OptionError(QStringLiteral("save needs either --dir or --generate"));
        if (dir)
            options.dir = parser.value(QStringLiteral("dir"));
        if (generate)
            options.generate = int(number(parser, QStringLiteral("generate"), 1, 1000));
        // --seed only feeds the generator; files read with --dir have nothing to draw.
        if (parser.isSet(QStringLiteral("seed"))) {
            if (!generate)
                throw OptionError(QStringLiteral("--seed goes with --generate"));
            options.seed = quint32(number(parser, QStringLiteral("seed"), 0, 4294967295LL));
        }
        // The range starts at 1, so the default 0 stays distinct from every value that can be
        // given.
        if (parser.isSet(QStringLiteral("silent-after")))
            options.silentAfter = int(number(parser, QStringLiteral("silent-after"), 1, 1000000));
        const QString loseByte = QStringLiteral("lose-byte");
        if (parser.isSet(loseByte)) {
            // "3:17" means byte 17 of message 3 and leaves the default wait; "3:17:500" also sets
            // the wait to 500 ms.
            const QStringList items = parts(parser, loseByte, QStringLiteral("MSG:BYTE or MSG:BYTE:WAITMS"), 2, 3);
            // Message 1, the wake-up block, has a repeat of its own.
            options.lostByte.message = part(loseByte, items[0], QStringLiteral("message"), 2, 1000000);
            options.lostByte.byte = part(loseByte, items[1], QStringLiteral("byte"), 1, 512);
            if (items.size() == 3)
                options.lostByte.wait = std::chrono::milliseconds(part(loseByte, items[2], QStringLiteral("wait"), 1, 600000));
        }
        // 0 is a length that can be asked for, so it cannot stand for "not given"; the field is an
        // optional for that reason.
        if (parser.isSet(QStringLiteral("six-length")))
            options.sixLength = int(number(parser, QStringLiteral("six-length"), 0, MaxLengthFieldValue));
    } else {
        // The reverse of the list in the save branch: everything that only save understands.
        refuse(parser, {QStringLiteral("dir"), QStringLiteral("generate"), QStringLiteral("seed"),
                        QStringLiteral("silent-after"), QStringLiteral("lose-byte"), QStringLiteral("six-length")},
               command);
        if (parser.isSet(QStringLiteral("end-wait")))
            options.endWait = std::chrono::milliseconds(number(parser, QStringLiteral("end-wait"), 1, 600000));
        if (parser.isSet(QStringLiteral("header-wait")))
            options.headerWait = std::chrono::milliseconds(number(parser, QStringLiteral("header-wait"), 1, 600000));
        // The received files need a folder to go to, so --out is required here, and an empty value
        // counts as missing.
        if (options.out.isEmpty())
            throw OptionError(QStringLiteral("load needs --out"));
        if (positional.isEmpty())
            throw OptionError(QStringLiteral("load needs at least one data file name"));
        for (const QString &name : positional) {
            // One name that does not parse rejects the whole command line, before any device is
            // opened.
            const std::optional<NameBytes> bytes = parseDataFileName(name);
            if (!bytes)
                throw OptionError(QStringLiteral("'%1' is not a data file name (eight hex digits, a point, two more)").arg(name));
            // Writing the name again from its parsed bytes gives one spelling for all, whatever
            // case was typed. The order is kept, and a name given twice stays in the list twice.
            options.names.append(dataFileName(*bytes));
        }
    }
    return options;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Options may stand behind the command and between file names, as in "load --port PATH NAME
    // --out FOLDER".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // A value name that is not empty is what tells QCommandLineParser that the option takes a
    // value. The flags below are built without one.
    const auto valued = [](const char *name, const char *valueName) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName));
    };
    // An option missing from this list makes parse() fail as unknown, so a new option needs an
    // entry here, its reading in interpret or lineModel, and its help text. Help is declared as a
    // plain option, which leaves printing it to the caller.
    parser.addOptions({
        QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
        valued("port", "path"),
        valued("pty", "link"),
        valued("wait-open", "ms"),
        valued("baud", "rate"),
        valued("data-bits", "bits"),
        valued("parity", "letter"),
        valued("stop-bits", "bits"),
        valued("line", "model"),
        valued("latency", "ms"),
        valued("line-seed", "seed"),
        valued("pause-after", "byte:ms"),
        QCommandLineOption(QStringLiteral("stray-byte")),
        valued("wake-repeat", "ms"),
        valued("answer-timeout", "ms"),
        valued("end-wait", "ms"),
        QCommandLineOption(QStringLiteral("quiet")),
        valued("dir", "folder"),
        valued("generate", "count"),
        valued("seed", "seed"),
        valued("out", "folder"),
        valued("silent-after", "frame"),
        valued("lose-byte", "msg:byte[:ms]"),
        valued("six-length", "length"),
        valued("header-wait", "ms"),
    });
    ParsedCommandLine result;
    // parse() reports an error through its return value, whereas process() would print it and end
    // the program. An unknown option is reported even when --help is given too.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Asked before interpret runs, so --help works without a command or a port.
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = true;
        return result;
    }
    try {
        // The assignment happens only when interpret returns, so after an error options stays
        // empty and error holds the text.
        result.options = interpret(parser);
    } catch (const OptionError &error) {
        result.error = error.text();
    }
    return result;
}

QString helpText()
{
    // The raw string keeps line breaks and leading blanks as they stand, and a closing parenthesis
    // directly followed by a double quote would end it early. Defaults and ranges are repeated
    // here by hand from the checks above and from DeviceOptions, so they have to be changed
    // together.
    return QStringLiteral(R"(Usage:
  norvane-device save LINE [line options] (--dir FOLDER | --generate N [--seed S])
                      [--out FOLDER] [--silent-after K] [--lose-byte MSG:BYTE[:MS]]
                      [--six-length L]
  norvane-device load LINE [line options] --out FOLDER [--end-wait MS]
                      [--header-wait MS] NAME...
where LINE is --port PATH or --pty LINK [--wait-open MS].

Plays the device's side of the file transfer over a serial device (a serial
adapter joined to the PC by a null-modem cable, or a pseudo-terminal).

  --port PATH          the serial device to use
  --pty LINK           make a pseudo-terminal and the symbolic link LINK to its
                       slave (an existing symbolic link there is replaced), print
                       "pty: LINK -> /dev/pts/N" on stderr, and wait until the PC
                       program opens LINK as its serial port (point its COM
                       number at LINK, then press "Odczyt" or "Zapis"); LINK is
                       removed at the end (not on Windows)
  --wait-open MS       with --pty: give up with status 4 when the PC has not
                       opened LINK within MS (default: wait for as long as it takes)

  save   The device saves its files to the PC (start a read session, "Odczyt",
         on the PC first). The files come from a folder of stored data files
         (--dir; each split back into its slot messages, its name giving the
         header bytes) or are generated (--generate N, deterministic per --seed,
         default seed 1). --out FOLDER writes beforehand exactly the data files
         the PC must store.
  load   The device reads the named data files (like 1A370B05.01) back from the
         PC (start a write session, "Zapis", on the PC first) and writes what it
         received to --out FOLDER under the same names. Names the PC does not
         have are listed as "missing: NAME".

Line options:
  --baud RATE          1200, 2400, 4800, 9600, 19200 or 38400 (default 19200)
  --data-bits BITS     7 or 8 (default 8)
  --parity LETTER      E, O or N (default E)
  --stop-bits BITS     1 or 2 (default 1)
  --line MODEL         how the line hands the device's messages to the PC:
                       whole   each message in one write at once (default)
                       usb     a USB serial adapter: a piece when 62 bytes have
                               come in or its latency period, started by the
                               piece's first byte, runs out
                       uart    a UART's FIFO: pieces of 1 to 14 bytes (a trigger
                               level drawn per piece), the rest of a message
                               after four quiet character times
                       anycut  pieces of 1 to 64 bytes cut anywhere, each handed
                               over once its last byte has come in
                       pauses:RANGE
                               pieces cut anywhere, handed over a pause drawn
                               from RANGE apart (the PC sees nothing for that
                               long), each once its last byte has come in and
                               never more bytes than the line carries in its
                               pause; RANGE in ms (150-190, or 300 for exactly
                               300) or in character times of the line (17c-18c,
                               18c), pauses of 1 to 2000 ms or 1c to 200c
                       All but whole pace the bytes at the line's character
                       time (start, data, parity and stop bits at the baud
                       rate), the PC's bytes as well as the device's.
  --latency MS         with --line usb: the adapter's latency period, 1 to 255
                       (default 16)
  --line-seed S        with --line uart, anycut or pauses:RANGE: the piece sizes
                       and pauses drawn (default 1)
  --pause-after B:MS   after byte B (1 to 511) of every message longer than B
                       bytes the line carries nothing for MS (1 to 60000), then
                       the rest follows as the line model hands it over
  --stray-byte         send one byte of line noise (00) right before the first
                       wake-up block
  --wake-repeat MS     send the wake-up block again when the PC has not answered
                       it within MS (default 1000), until --answer-timeout has
                       passed in all
  --answer-timeout MS  how long to wait for an answer of the PC (default 15000)
  --quiet              no progress lines on stderr

save options:
  --silent-after K     after frame K of the session (counted over all files)
                       send nothing more: count the PC's NAKs and their spacing,
                       expect its EOT after the 10th NAK and silence after that
  --lose-byte MSG:BYTE[:MS]
                       the line loses byte BYTE (from 1) of message MSG of the
                       session, counted as the summary's messages: 1 is the
                       wake-up block (not allowed), then each file header,
                       frame and six-byte message in turn, repeats not
                       counted; when no answer has come within MS (default
                       1000), or a NAK came and no ACK within 200 ms after it,
                       the device sends the whole message again (counted in
                       resends); an ACK to the message with its byte lost is a
                       protocol failure
  --six-length L       every six-byte message (a file's end) carries length
                       field L (0 to 25599) instead of 6, its check byte to
                       match; --out holds the files as the PC must store them
load options:
  --end-wait MS        a chunk shorter than 512 bytes ends a file, and the line
                       going quiet for MS (default 300) is how the device sees
                       that a chunk is complete; no byte at all within MS after
                       an answer byte is the empty last chunk of a file whose
                       size is a multiple of 512
  --header-wait MS     send the answer byte to a file's last chunk alone and
                       the next header MS later (default: right behind it), as
                       a device that looks for its next file meanwhile; the
                       closing two bytes still go together

Output: progress lines on stderr; on stdout a summary with the PC's turnaround
(last byte sent to first byte of the answer: min, median, p99, max in ms) and
messages per second, ending with one machine-readable line
  summary: command=... status=... files=... messages=... median_us=... p99_us=...
           ... wakeups=... line_us=...

Exit status:
  0  success (with --silent-after: the PC's time-out ran as expected)
  2  bad options, --dir files that are not stored data files, or --pty LINK
     that exists and is not a symbolic link
  3  the serial device cannot be opened, or the pseudo-terminal or its link
     cannot be made
  4  protocol failure: no answer in time, a wrong answer, an answer before the
     line had handed the whole message over, the line lost, or
     (--silent-after) not 10 NAKs followed by EOT and silence; with --pty also
     the PC not opening LINK within --wait-open
  5  load: at least one name was not present on the PC
  6  a file in the --out folder cannot be written
)");
}

} // namespace norvane::device
