#include "session/HistoryEvents.h"

namespace norvane {

QString restoreEvent(const QString& stamp, const history::RestoreReport& report)
{
    return QStringLiteral("restore stamp=%1 replaced=%2 removed=%3 unchanged=%4 kept=%5")
        .arg(stamp)
        .arg(report.replaced.size())
        .arg(report.removed.size())
        .arg(report.unchanged.size())
        .arg(report.kept.isNull() ? QStringLiteral("none") : report.kept.name());
}

QString generationRemovedEvent(const QString& stamp, const QString& by)
{
    return QStringLiteral("generation-removed stamp=%1 by=%2").arg(stamp, by);
}

QString partialRemovedEvent(const QStringList& names)
{
    return QStringLiteral("partial-removed names=%1").arg(names.join(QLatin1Char(',')));
}

QString verifyEvent(const QString& target, const history::VerifyReport& report)
{
    const QString result = !report.listFound ? QStringLiteral("no-list")
                           : report.matches() ? QStringLiteral("match")
                                              : QStringLiteral("differences");
    return QStringLiteral("verify target=%1 result=%2 changed=%3 missing=%4 added=%5")
        .arg(target, result)
        .arg(report.changed.size())
        .arg(report.missing.size())
        .arg(report.added.size());
}

} // namespace norvane
