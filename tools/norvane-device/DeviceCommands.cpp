/*
 * Runs the save and load commands from options to exit status. Both open a link, let a session
 * carry out the exchange on it, close the link and have finish print the summary. Save settles its
 * files, and what the PC should store of them, before the link is opened; load writes the received
 * files after it is closed. A protocol failure during the exchange becomes a status rather than an
 * early return, so the summary still appears.
 */
#include "tools/norvane-device/DeviceCommands.h"

#include "tools/norvane-device/DataFolder.h"
#include "tools/norvane-device/DeviceMessages.h"
#include "tools/norvane-device/ExitStatus.h"
#include "tools/norvane-device/FileGenerator.h"
#include "tools/norvane-device/LoadSession.h"
#include "tools/norvane-device/OpenLink.h"
#include "tools/norvane-device/ProtocolError.h"
#include "tools/norvane-device/RunSummary.h"
#include "tools/norvane-device/SaveSession.h"

#include <QDir>

namespace norvane::device {

namespace {

void error(QTextStream &err, const QString &text)
{
    err << "norvane-device: " << text << Qt::endl;
}

// The returned function keeps a reference to err, so the stream must outlive the session that
// reports through it.
std::function<void(const QString &)> progressTo(QTextStream &err, bool quiet)
{
    return [&err, quiet](const QString &line) {
        if (!quiet)
            err << line << Qt::endl;
    };
}

WakeUpOptions wakeUpOptions(const DeviceOptions &options)
{
    return WakeUpOptions{options.wakeRepeat, options.strayByte};
}

// Changes the length field of the six-byte messages in place, with a matching check byte; longer
// frames stay as they are.
void setSixByteLength(QList<DeviceFile> &files, int length)
{
    for (DeviceFile &file : files) {
        for (QByteArray &message : file.messages) {
            if (isSixByteMessage(message))
                message = withLengthField(message, length);
        }
    }
}

// Completes the summary with the link's counters, prints the readable lines and then the machine
// line, and hands status back for the caller to return. The link may be closed by now, but the
// object must still exist.
int finish(QTextStream &out, RunSummary &summary, const DeviceLink &link, int status)
{
    summary.status = status;
    summary.bytesSent = link.bytesSent();
    summary.bytesReceived = link.bytesReceived();
    // The byte counts must be set before this. With 100 bytes sent, 20 received and 1 ms per
    // character, the bytes alone make 120 ms; the waits, delays and pauses come on top.
    summary.lineTime = link.characterTime() * (summary.bytesSent + summary.bytesReceived)
                       + summary.report.deviceWaits + link.handOverDelays() + link.linePauses();
    for (const QString &line : readableSummary(summary))
        out << line << Qt::endl;
    out << machineSummary(summary) << Qt::endl;
    return status;
}

} // namespace

int runSave(const DeviceOptions &options, QTextStream &out, QTextStream &err)
{
    QList<DeviceFile> files;
    // Generated files take precedence: the folder is not read when a count is given.
    if (options.generate > 0) {
        files = generateFiles(options.generate, options.seed);
    } else {
        QStringList skipped;
        QString why;
        const std::optional<QList<DeviceFile>> read = readDataFolder(options.dir, &skipped, &why);
        if (!read) {
            error(err, why);
            return BadOptions;
        }
        files = *read;
        if (!options.quiet) {
            for (const QString &name : skipped)
                err << "save: skipping " << name << ", not a data file name" << Qt::endl;
        }
    }
    // Done before the checks and the writing below, so that these and the session all work on the
    // same changed messages.
    if (options.sixLength)
        setSixByteLength(files, *options.sixLength);
    // Zero leaves the option off. The check needs the final list of files, so it cannot be made
    // earlier.
    if (options.silentAfter > 0) {
        const QString problem = silentAfterProblem(files, options.silentAfter);
        if (!problem.isEmpty()) {
            error(err, QStringLiteral("--silent-after %1: %2").arg(options.silentAfter).arg(problem));
            return BadOptions;
        }
    }
    if (options.lostByte.message > 0) {
        const QString problem = lostByteProblem(files, options.lostByte);
        if (!problem.isEmpty()) {
            error(err, QStringLiteral("--lose-byte %1:%2: %3")
                           .arg(options.lostByte.message).arg(options.lostByte.byte).arg(problem));
            return BadOptions;
        }
    }
    // Written before the exchange, so the expected files are there to compare with even if it
    // fails, and an unwritable folder ends the run before the link is opened.
    if (!options.out.isEmpty()) {
        QString why;
        if (!writeDataFiles(options.out, filesStoredUpTo(files, options.silentAfter), &why)) {
            error(err, why);
            return OutputUnwritable;
        }
    }

    int unavailable = Success;
    const std::unique_ptr<DeviceLink> link = openLink(options.link, err, &unavailable);
    if (!link)
        return unavailable;
    SaveSession session(*link, files,
                        SaveOptions{options.answerTimeout, options.silentAfter, wakeUpOptions(options),
                                    options.lostByte},
                        progressTo(err, options.quiet));
    RunSummary summary;
    summary.command = QStringLiteral("save");
    int status = Success;
    try {
        session.run();
        // A session without a time-out observation passes; only an observation that did not go as
        // expected changes the status.
        if (session.timeoutObservation() && !session.timeoutObservation()->asExpected()) {
            error(err, QStringLiteral("the PC's time-out did not run as expected"));
            status = ProtocolFailure;
        }
    } catch (const ProtocolError &failure) {
        error(err, QStringLiteral("protocol failure: %1").arg(failure.text()));
        status = ProtocolFailure;
    }
    link->close();
    summary.report = session.report();
    summary.timeout = session.timeoutObservation();
    return finish(out, summary, *link, status);
}

int runLoad(const DeviceOptions &options, QTextStream &out, QTextStream &err)
{
    // Created before the link is opened, so that no exchange is run whose files would have no
    // folder to go to.
    if (!QDir().mkpath(options.out)) {
        error(err, QStringLiteral("cannot create folder %1").arg(options.out));
        return OutputUnwritable;
    }
    int unavailable = Success;
    const std::unique_ptr<DeviceLink> link = openLink(options.link, err, &unavailable);
    if (!link)
        return unavailable;
    LoadSession session(*link, options.names,
                        LoadOptions{options.answerTimeout, options.endWait, wakeUpOptions(options),
                                    options.headerWait},
                        progressTo(err, options.quiet));
    int status = Success;
    try {
        session.run();
    } catch (const ProtocolError &failure) {
        error(err, QStringLiteral("protocol failure: %1").arg(failure.text()));
        status = ProtocolFailure;
    }
    link->close();
    // Files that came whole are kept even when the exchange failed later.
    for (const LoadedFile &file : session.received()) {
        QString why;
        if (!writeDataFile(options.out, file.name, file.content, &why)) {
            error(err, why);
            // One file that cannot be written does not stop the others. An earlier protocol
            // failure keeps its status, as it came first.
            if (status == Success)
                status = OutputUnwritable;
        }
    }
    // Missing files decide the status only when the exchange and the writing both succeeded;
    // otherwise they show in the summary alone.
    if (status == Success && !session.missing().isEmpty())
        status = FilesMissing;
    RunSummary summary;
    summary.command = QStringLiteral("load");
    summary.report = session.report();
    summary.missing = session.missing();
    return finish(out, summary, *link, status);
}

} // namespace norvane::device
