#include "tests/support/SummaryLine.h"

#include <QStringList>

QMap<QString, QString> summaryFields(const QString &output)
{
    QMap<QString, QString> fields;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("summary: ")))
            continue;
        for (const QString &pair : line.mid(9).split(QLatin1Char(' ')))
            fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return fields;
}
