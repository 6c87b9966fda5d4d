/*
 * Turns the figures of one run into text, as several lines for a reader or as a single line for
 * scripts. Both forms read the same RunSummary and change nothing, so neither depends on the other
 * having been made first. Durations stay in nanoseconds until they are printed; two helpers then
 * convert them, to milliseconds with decimals for the reader and to whole microseconds for
 * scripts. The time-out part appears when the run observed one.
 */
#include "tools/norvane-device/RunSummary.h"

#include "tools/norvane-device/HexText.h"

namespace norvane::device {

namespace {

// Rounds to the nearest microsecond: 1234567 ns becomes "1.235".
QString ms(std::chrono::nanoseconds duration)
{
    return QString::number(double(duration.count()) / 1e6, 'f', 3);
}

// Cuts off what is below a microsecond instead of rounding, so 1999 ns gives 1 here but "0.002"
// from ms().
qint64 us(std::chrono::nanoseconds duration)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

} // namespace

QStringList readableSummary(const RunSummary &summary)
{
    const SessionReport &r = summary.report;
    QStringList lines;
    lines.append(QStringLiteral("%1: %2 files, %3 messages, %4 sent again after NAK, %5 NAKs, %6 s, %7 messages/s")
                     .arg(summary.command).arg(r.files).arg(r.messages).arg(r.resends).arg(r.naks)
                     .arg(QString::number(std::chrono::duration<double>(r.elapsed).count(), 'f', 3))
                     .arg(QString::number(r.messagesPerSecond(), 'f', 1)));
    lines.append(QStringLiteral("%1 wake-up blocks; the line itself needed %2 s")
                     .arg(r.wakeUps)
                     .arg(QString::number(std::chrono::duration<double>(summary.lineTime).count(), 'f', 3)));
    const TurnaroundStats &t = r.turnaround;
    lines.append(QStringLiteral("turnaround (ms) over %1 answers: min %2, median %3, p99 %4, max %5")
                     .arg(t.count()).arg(ms(t.minimum()), ms(t.median()), ms(t.percentile99()), ms(t.maximum())));
    if (summary.timeout) {
        const TimeoutObservation &o = *summary.timeout;
        QString line = QStringLiteral("timeout: %1 NAKs").arg(o.naks);
        // The observation's durations start at 0 and mean something only once their event was
        // seen: the first NAK needs one NAK, a spacing needs two.
        if (o.naks > 0)
            line += QStringLiteral(", the first %1 ms after the last ACK").arg(ms(o.firstNak));
        if (o.naks > 1)
            line += QStringLiteral(", spaced %1 to %2 ms").arg(ms(o.minNakSpacing), ms(o.maxNakSpacing));
        if (o.eot)
            line += QStringLiteral("; EOT %1 ms later; %2 bytes after it").arg(ms(o.eotAfterLastNak)).arg(o.bytesAfterEot);
        else if (o.unexpected)
            line += QStringLiteral("; then the unexpected byte %1").arg(namedByte(*o.unexpected));
        else
            line += QStringLiteral("; no EOT");
        // The arg() call belongs to the second text alone; its number is the constant that
        // asExpected() compares with.
        line += o.asExpected() ? QStringLiteral(" (as expected)")
                               : QStringLiteral(" (expected %1 NAKs, then EOT and silence)").arg(ExpectedNaks);
        lines.append(line);
    }
    for (const QString &name : summary.missing)
        lines.append(QStringLiteral("missing: %1").arg(name));
    return lines;
}

QString machineSummary(const RunSummary &summary)
{
    const SessionReport &r = summary.report;
    const TurnaroundStats &t = r.turnaround;
    // The pairs are joined by single spaces, so a value must not contain one. Of the missing names
    // this line gives the count.
    QStringList pairs{
        QStringLiteral("command=%1").arg(summary.command),
        QStringLiteral("status=%1").arg(summary.status),
        QStringLiteral("files=%1").arg(r.files),
        QStringLiteral("messages=%1").arg(r.messages),
        QStringLiteral("resends=%1").arg(r.resends),
        QStringLiteral("naks=%1").arg(r.naks),
        QStringLiteral("missing=%1").arg(summary.missing.size()),
        QStringLiteral("turnarounds=%1").arg(t.count()),
        QStringLiteral("min_us=%1").arg(us(t.minimum())),
        QStringLiteral("median_us=%1").arg(us(t.median())),
        QStringLiteral("p99_us=%1").arg(us(t.percentile99())),
        QStringLiteral("max_us=%1").arg(us(t.maximum())),
        QStringLiteral("messages_per_s=%1").arg(QString::number(r.messagesPerSecond(), 'f', 1)),
        QStringLiteral("elapsed_us=%1").arg(us(r.elapsed)),
        QStringLiteral("bytes_sent=%1").arg(summary.bytesSent),
        QStringLiteral("bytes_received=%1").arg(summary.bytesReceived),
        QStringLiteral("wakeups=%1").arg(r.wakeUps),
        QStringLiteral("line_us=%1").arg(us(summary.lineTime)),
    };
    if (summary.timeout) {
        const TimeoutObservation &o = *summary.timeout;
        // These keys are written even when their event was not seen, with 0 as the value. After a
        // single NAK both spacings are 0, so a script has to look at timeout_naks first. An
        // unexpected byte shows in the readable form alone.
        pairs << QStringLiteral("timeout_naks=%1").arg(o.naks)
              << QStringLiteral("timeout_eot=%1").arg(o.eot ? 1 : 0)
              << QStringLiteral("timeout_after_eot=%1").arg(o.bytesAfterEot)
              << QStringLiteral("first_nak_us=%1").arg(us(o.firstNak))
              << QStringLiteral("nak_spacing_min_us=%1").arg(us(o.minNakSpacing))
              << QStringLiteral("nak_spacing_max_us=%1").arg(us(o.maxNakSpacing))
              << QStringLiteral("eot_after_us=%1").arg(us(o.eotAfterLastNak));
    }
    return QStringLiteral("summary: ") + pairs.join(QLatin1Char(' '));
}

} // namespace norvane::device
