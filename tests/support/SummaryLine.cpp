/*
 * Turns two kinds of printed session summary back into values that tests can compare.
 * Machine-readable output is split at newlines, spaces and equals signs, while the window's Polish
 * status line goes through one anchored pattern whose capture numbers the assignments depend on.
 * Text that does not match yields an empty map or a default WindowSummary.
 */
#include "tests/support/SummaryLine.h"

#include <QRegularExpression>
#include <QStringList>

QMap<QString, QString> summaryFields(const QString &output)
{
    QMap<QString, QString> fields;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("summary: ")))
            continue;
        // The 9 characters of the prefix are skipped. Only the first equals sign separates, so
        // "a=b=c" gives key "a" and value "b=c"; a repeated key keeps its last value.
        for (const QString &pair : line.mid(9).split(QLatin1Char(' ')))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return fields;
}

WindowSummary windowSummary(const QString &line)
{
    // A new capturing group in the middle would shift every captured() number below.
    static const QRegularExpression pattern(QStringLiteral(
        "^Podsumowanie sesji: folder roboczy (.*?), pliki: (\\d+) \\((\\d+) B (zapisano na dysku|wysłano)\\), "
        "czas: (\\d+\\.\\d) s, niekompletne: (.*?)"
        "(?:, nowe: (\\d+), zmienione: (\\d+), bez zmian: (\\d+)(?:, zastąpione bez porównania: (\\d+))?"
        "(?:, nowe lub zmienione: (.*?))?)?"
        "(?:, brak w folderze roboczym: (.*?))?(?:, pliki \\.partial z wcześniejszych sesji: (.*?))?"
        "(?:, kopia poprzednich plików: (.*))?$"));
    const QRegularExpressionMatch match = pattern.match(line);
    WindowSummary summary;
    if (!match.hasMatch())
        return summary;
    const auto names = [](const QString &text) {
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral(", "));
    };
    summary.found = true;
    summary.folder = match.captured(1);
    summary.files = match.captured(2).toInt();
    summary.bytes = match.captured(3).toLongLong();
    summary.bytesMeaning = match.captured(4);
    summary.seconds = match.captured(5).toDouble();
    summary.incomplete = match.captured(6) == QLatin1String("brak") ? QStringList() : names(match.captured(6));
    // Without the comparison part the counts keep their -1; the replaced group alone may be
    // absent, and its empty text converts to 0.
    if (!match.captured(7).isEmpty()) {
        summary.newFiles = match.captured(7).toInt();
        summary.changed = match.captured(8).toInt();
        summary.unchanged = match.captured(9).toInt();
        summary.replaced = match.captured(10).toInt();
    }
    QString named = match.captured(11);
    // "A, B i 3 innych" gives others 3, and cutting the matched tail leaves "A, B" to be split
    // into two names.
    static const QRegularExpression others(QStringLiteral(" i (\\d+) innych$"));
    const QRegularExpressionMatch more = others.match(named);
    if (more.hasMatch()) {
        summary.others = more.captured(1).toInt();
        named.chop(more.capturedLength());
    }
    summary.named = names(named);
    summary.missing = names(match.captured(12));
    summary.partial = names(match.captured(13));
    summary.history = match.captured(14);
    return summary;
}
