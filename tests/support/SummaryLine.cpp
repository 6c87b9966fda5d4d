/*
 * Turns two kinds of summary text back into values: key=value fields from program output, and the
 * Polish sentence from the status log.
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
        // Nine is the length of "summary: ". "files=2" becomes files and 2; a repeated key keeps
        // its last value.
        for (const QString &pair : line.mid(9).split(QLatin1Char(' ')))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return fields;
}

WindowSummary windowSummary(const QString &line)
{
    // The last two parts are optional. The lazy groups stop a list of names before the next part
    // begins.
    static const QRegularExpression pattern(QStringLiteral(
        "^Podsumowanie sesji: pliki: (\\d+) \\((\\d+) B (zapisano na dysku|wysłano)\\), czas: (\\d+\\.\\d) s, "
        "niekompletne: (.*?)(?:, brak w folderze roboczym: (.*?))?(?:, pliki \\.partial z wcześniejszych sesji: (.*))?$"));
    const QRegularExpressionMatch match = pattern.match(line);
    WindowSummary summary;
    if (!match.hasMatch())
        return summary;
    const auto names = [](const QString &text) {
        // Splitting an empty text would give a list of one empty name.
        return text.isEmpty() ? QStringList() : text.split(QStringLiteral(", "));
    };
    summary.found = true;
    summary.files = match.captured(1).toInt();
    summary.bytes = match.captured(2).toLongLong();
    summary.bytesMeaning = match.captured(3);
    summary.seconds = match.captured(4).toDouble();
    // "brak" stands for no incomplete files, not for a file name.
    summary.incomplete = match.captured(5) == QLatin1String("brak") ? QStringList() : names(match.captured(5));
    summary.missing = names(match.captured(6));
    summary.partial = names(match.captured(7));
    return summary;
}
