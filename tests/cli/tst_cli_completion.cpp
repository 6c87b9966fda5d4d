// The shell completion as bash runs it: sourced, it completes the word under
// the cursor (COMP_WORDS, COMP_CWORD) with the commands, each command's own
// options as its parser takes them, the COM numbers and the line's values
// the program accepts, folders and device paths, and the generation stamps
// of the working folder as the real program lists them: the folder of --dir
// (also written --dir=F), else the one kestro.ini names.
#include "CommandFixture.h"

#include "tests/history/HistoryFolder.h"

#include "cli/CommandOptions.h"
#include "lineformat/LineValues.h"
#include "session/history/History.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <type_traits>

using namespace norvane;
using namespace norvane::history;

namespace {

// The options of a parser's list as a user writes them, and --help.
QStringList optionWords(const QList<QCommandLineOption>& options)
{
    // The expected words come from the option lists of the command line itself, so an option added
    // there is expected from the completion too. Each name, short or long, is a word of its own;
    // only -h is left out.
    QStringList words;
    for (const QCommandLineOption& option : options) {
        for (const QString& name : option.names()) {
            if (name != QLatin1String("h"))
                words << cli::dashedOptionName(name);
        }
    }
    // complete() sorts what bash offers and the tests compare whole lists, so each expected list
    // has to be in the same order.
    words.sort();
    return words;
}

template <typename Values>
QStringList words(const Values& values)
{
    QStringList texts;
    for (const auto& value : values) {
        // Numbers and Latin-1 texts need different conversions, and if constexpr compiles only the
        // one that fits the element type. The sort is by text, not by value: 1200, 19200, 9600.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, int>)
            texts << QString::number(value);
        else
            texts << QString::fromLatin1(value);
    }
    texts.sort();
    return texts;
}

QStringList comNumbers()
{
    QStringList names;
    for (int number : PortNumbers)
        names << comPortName(number);
    // Sorted as text as well, where COM10 would come before COM2.
    names.sort();
    return names;
}

} // namespace

// Before each row init() prepares a working folder with two generations, and complete() starts a
// new bash for each question, so nothing carries over from one completion to the next.
class TestCliCompletion : public CommandFixture {
    Q_OBJECT
private slots:
    void init();
    void registered();
    void candidates_data();
    void candidates();
    void stamps_data();
    void stamps();
    void noStampsWithoutHistory();

private:
    // What bash offers for the last of words (the word under the cursor,
    // empty for a new one) after the program's name, sorted.
    QStringList complete(const QStringList& words);
    // The names of the generations init() kept, sorted as complete() sorts its answer.
    QStringList m_stamps;
};

void TestCliCompletion::init()
{
    CommandFixture::init();
    History history(working());
    const QDateTime start(QDate(2026, 12, 25), QTime(16, 29, 0), Qt::UTC);
    const QList<QMap<QString, QByteArray>> sets{sampleSet(2, 'a'), sampleSet(1, 'k'), sampleSet(3, 'r')};
    m_stamps.clear();
    for (int i = 0; i < sets.size(); ++i) {
        // Keeping comes before the new files are written, as at the start of a session, so it
        // concerns what the folder held until then. The first round finds an empty folder and
        // gives a null stamp; three sets therefore leave two stamps, and the third set stays as
        // the current files. The times are a second apart to keep the stamps distinct.
        const GenerationStamp kept = history.keepGeneration(start.addSecs(i)).stamp;
        for (auto it = sets[i].cbegin(); it != sets[i].cend(); ++it) {
            QFile file(QDir(working()).filePath(it.key()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value());
        }
        history.finishSession(kept, {}, 30);
        if (!kept.isNull())
            m_stamps << kept.name();
    }
    QCOMPARE(m_stamps.size(), 2);
    m_stamps.sort();
}

QStringList TestCliCompletion::complete(const QStringList& words)
{
    QProcess bash;
    // What the completion writes to its error output appears in the test's own and is not mistaken
    // for a candidate.
    bash.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The word "bash" after the script becomes $0 and the completion file $1. After the shift the
    // copied executable is COMP_WORDS[0], followed by the words. For {"read", "--wa"} that makes
    // three arguments and COMP_CWORD 2, the last word; an empty last word must be passed too, as
    // it stands for a new one.
    bash.start(QStringLiteral("bash"),
               QStringList{"-c",
                           "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _norvane; "
                           "printf '%s\\n' \"${COMPREPLY[@]}\"",
                           "bash", QStringLiteral(NORVANE_COMPLETION), m_cli->executable()}
                   + words);
    // This text is in no expected list, so the comparison fails and shows it.
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return {QStringLiteral("bash failed")};
    // With no candidates printf still writes one blank line; dropping empty parts turns it into an
    // empty list.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

// Sourced, the file registers its function for the program's name.
void TestCliCompletion::registered()
{
    QProcess bash;
    // complete -p prints the registration of a name and fails when there is none, and && keeps a
    // failure to source the file in the exit code.
    bash.start(QStringLiteral("bash"),
               {"-c", "source \"$1\" && complete -p norvane", "bash", QStringLiteral(NORVANE_COMPLETION)});
    QVERIFY(bash.waitForFinished(30000));
    QCOMPARE(bash.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(bash.readAllStandardOutput()).trimmed(), QStringLiteral("complete -F _norvane norvane"));
}

void TestCliCompletion::candidates_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("offered");

    // One list serves read and write alike; the rows for "--" expect only its long names.
    const QStringList session = optionWords(cli::sessionCommandOptions());
    QStringList sessionLong;
    for (const QString& option : session) {
        if (option.startsWith(QLatin1String("--")))
            sessionLong << option;
    }

    // Lists written by hand must be in sorted order too: "--help" stands before "history" because
    // a hyphen sorts before letters.
    QTest::newRow("a command") << QStringList{""}
                               << QStringList{"--help", "--version", "history", "ports", "read", "restore", "verify",
                                              "write"};
    QTest::newRow("a command begun") << QStringList{"re"} << QStringList{"read", "restore"};
    QTest::newRow("read's options") << QStringList{"read", "-"} << session;
    QTest::newRow("write's long options") << QStringList{"write", "--"} << sessionLong;
    QTest::newRow("an option begun") << QStringList{"read", "--wa"} << QStringList{"--watch"};
    QTest::newRow("options after others") << QStringList{"read", "--baud", "9600", "--q"} << QStringList{"--quiet"};
    QTest::newRow("history's options") << QStringList{"history", "-"}
                                       << optionWords(cli::historyCommandOptions(true, true));
    QTest::newRow("restore's options") << QStringList{"restore", "-"}
                                       << optionWords(cli::historyCommandOptions(false, true));
    QTest::newRow("verify's options") << QStringList{"verify", "-"}
                                      << optionWords(cli::historyCommandOptions(false, false));
    QTest::newRow("ports") << QStringList{"ports", "-"} << QStringList{"--help"};
    QTest::newRow("an unknown command") << QStringList{"bogus", "-"} << QStringList{};

    QTest::newRow("COM numbers") << QStringList{"read", "--port", ""} << comNumbers();
    QTest::newRow("a device path") << QStringList{"write", "--port", "/dev/nul"} << QStringList{"/dev/null"};
    QTest::newRow("speeds") << QStringList{"read", "--baud", ""} << words(BaudRates);
    QTest::newRow("a speed begun") << QStringList{"read", "--baud", "1"} << QStringList{"1200", "19200"};
    // Bash breaks words at "=", so --baud=3 reaches the function as three words, and the offer is
    // the bare value without the option.
    QTest::newRow("a speed after =") << QStringList{"read", "--baud", "=", "3"} << QStringList{"38400"};
    QTest::newRow("data bits") << QStringList{"write", "--data-bits", ""} << words(DataBitValues);
    QTest::newRow("parity") << QStringList{"read", "--parity", ""} << words(ParityLetters);
    QTest::newRow("stop bits") << QStringList{"read", "--stop-bits", ""} << words(StopBitValues);
    QTest::newRow("seconds: nothing to offer") << QStringList{"read", "--idle-timeout", ""} << QStringList{};
}

void TestCliCompletion::candidates()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    QCOMPARE(complete(words), offered);
}

void TestCliCompletion::stamps_data()
{
    // A data function runs before init() has made the test's folder, so its path cannot be written
    // into the rows; stamps() puts it in place of F.
    QTest::addColumn<QStringList>("before"); // the words before the stamp, "F" for the working folder
    QTest::newRow("history --remove, --dir") << QStringList{"history", "--dir", "F", "--remove"};
    QTest::newRow("history --remove, --dir=") << QStringList{"history", "--dir", "=", "F", "--remove"};
    QTest::newRow("history --remove, kestro.ini's folder") << QStringList{"history", "--remove"};
    QTest::newRow("restore, --dir") << QStringList{"restore", "--dir", "F"};
    QTest::newRow("restore, kestro.ini's folder") << QStringList{"restore"};
    QTest::newRow("verify, --dir") << QStringList{"verify", "--dir", "F"};
    QTest::newRow("restore, --yes first") << QStringList{"restore", "--yes", "--dir", "F"};
}

void TestCliCompletion::stamps()
{
    QFETCH(QStringList, before);
    m_cli->writeSettings(QStringLiteral("[Settings]\nDefaultDir=%1\n").arg(working()));
    // The anchors limit the replacement to a word that is F alone, leaving any F inside another
    // word.
    before.replaceInStrings(QRegularExpression("^F$"), working());
    QCOMPARE(complete(before + QStringList{""}), m_stamps);
    // The beginning of a stamp must be enough to tell it from one kept a second earlier: only the
    // last is offered.
    QCOMPARE(complete(before + QStringList{m_stamps.last().left(15)}), QStringList{m_stamps.last()});
    // After the stamp come options, not another stamp.
    if (before.first() != QLatin1String("history"))
        QCOMPARE(complete(before + QStringList{m_stamps.first(), ""}),
                 optionWords(cli::historyCommandOptions(false, before.first() == QLatin1String("restore"))));
}

// A folder with no history, or none at all, offers no stamp and says nothing.
void TestCliCompletion::noStampsWithoutHistory()
{
    // init() has left two generations in the working folder, and they must not turn up when --dir
    // names another one.
    const QString empty = side("empty");
    QVERIFY(QDir().mkpath(empty));
    QCOMPARE(complete({"history", "--dir", empty, "--remove", ""}), QStringList{});
    QCOMPARE(complete({"verify", "--dir", side("missing"), ""}), QStringList{});
}

// Without a GUI application the test itself needs no display; QProcess works with the core one.
QTEST_GUILESS_MAIN(TestCliCompletion)
#include "tst_cli_completion.moc"
