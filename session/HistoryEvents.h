#pragma once

#include "session/history/History.h"

#include <QString>
#include <QStringList>

namespace norvane {

// The session log's lines for what happens to a working folder's
// generations, whichever front end did it (SessionLog::write() adds the time
// and the process).

// "restore stamp=S replaced=N removed=N unchanged=N kept=STAMP" (kept=none
// when the folder's set needed no generation of its own)
QString restoreEvent(const QString& stamp, const history::RestoreReport& report);
// by: "prune", "user" or "unchanged" (removed again after a session that
// changed nothing)
QString generationRemovedEvent(const QString& stamp, const QString& by);
// "partial-removed names=A.partial,B.partial"
QString partialRemovedEvent(const QStringList& names);
// target: "folder" or a stamp; result: "match", "differences" or "no-list"
QString verifyEvent(const QString& target, const history::VerifyReport& report);

} // namespace norvane
