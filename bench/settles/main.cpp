// norvane-bench-settles: how many settle waits the program's rule asks for in
// a session, and the program's default settle time for a line, so that a
// session's line time can be set beside the program's.
#include "bench/settles/SettleWaits.h"
#include "session/SettleTime.h"
#include "tools/norvane-device/DataFolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

using namespace norvane;

// Checks the options, plays the chosen session and prints its count beside the default settle
// time; multiplying the two gives the time the session spends settling. The exit status is 2 for
// unusable options, 1 when the session could not be played to its end and 0 otherwise. Only the
// result goes to standard output, so a script can read it without filtering out error messages.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Counts the settle waits of one session whose device messages each come whole.\n"
        "--session read: the device saves the data files of --folder, in name order.\n"
        "--session write: the device asks for the NAMES in turn, served from --folder.\n"
        "Prints \"settles: waits=N settle_ms=MS\", MS being the program's default settle\n"
        "time at --baud (default 9600) 8E1."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("session"), QStringLiteral("read or write."), QStringLiteral("kind")},
        {QStringLiteral("folder"), QStringLiteral("The data files."), QStringLiteral("folder")},
        {QStringLiteral("baud"), QStringLiteral("The line's baud rate."), QStringLiteral("rate"), QStringLiteral("9600")},
    });
    parser.addPositionalArgument(QStringLiteral("NAMES"), QStringLiteral("write: the names asked for."));
    // Ends the program itself for --help and for options it does not know, so the code below sees
    // known options only.
    parser.process(application);

    QTextStream err(stderr);
    const QString session = parser.value(QStringLiteral("session"));
    const QString folder = parser.value(QStringLiteral("folder"));
    bool baudOk = false;
    // Text that is no number gives 0 with baudOk false. Zero and negative rates do parse, so the
    // check below tests the sign as well.
    const int baud = parser.value(QStringLiteral("baud")).toInt(&baudOk);
    if ((session != QLatin1String("read") && session != QLatin1String("write")) || folder.isEmpty() || !baudOk
        || baud <= 0) {
        err << "norvane-bench-settles: give --session read|write, --folder and a positive --baud" << Qt::endl;
        return 2;
    }

    QString error;
    // Stays empty when the folder cannot be read or the session fails. Both kinds of failure leave
    // their reason in error and meet in the one check below.
    std::optional<int> waits;
    if (session == QLatin1String("read")) {
        QStringList skipped;
        const auto files = device::readDataFolder(folder, &skipped, &error);
        if (files)
            waits = bench::readSessionSettleWaits(*files, &error);
    } else {
        // Names are used in the order given, and a repeated name is asked for again, which adds
        // its waits again.
        waits = bench::writeSessionSettleWaits(folder, parser.positionalArguments(), &error);
    }
    if (!waits) {
        err << "norvane-bench-settles: " << error << Qt::endl;
        return 1;
    }
    // The character format is fixed at 8E1, the one the private settings file of the window
    // benchmark also uses, so only --baud changes this figure. It does not depend on the session
    // played.
    const int settleMs = defaultSettleMs(baud, bitsPerCharacter(QSerialPort::Data8, QSerialPort::EvenParity,
                                                                QSerialPort::OneStop));
    QTextStream(stdout) << "settles: waits=" << *waits << " settle_ms=" << settleMs << Qt::endl;
    return 0;
}
