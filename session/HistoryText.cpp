#include "session/HistoryText.h"

namespace norvane {

QString localTimeText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString generationTimeText(const history::GenerationStamp& stamp)
{
    return localTimeText(stamp.start());
}

QString fileSizeText(qint64 bytes)
{
    return QStringLiteral("%1 B").arg(bytes);
}

QString shortNameList(const QStringList& names, int limit)
{
    if (names.size() <= limit)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 i %2 innych").arg(names.first(limit).join(QStringLiteral(", "))).arg(names.size() - limit);
}

QString verifySummary(const QString& what, const history::VerifyReport& report)
{
    if (report.matches())
        return QStringLiteral("%1: wszystkie pliki z danymi są zgodne.").arg(what);
    return QStringLiteral("%1: różnice – zmienione %2, brakujące %3, nowe %4.")
        .arg(what)
        .arg(report.changed.size())
        .arg(report.missing.size())
        .arg(report.added.size());
}

} // namespace norvane
