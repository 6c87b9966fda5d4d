#pragma once

#include "session/history/History.h"

#include <QList>
#include <QStringList>

namespace norvane::history {

// The stamps of the generations a prune removes, from a list oldest first:
// every incomplete one, and of each kind (made before a read session, made
// before a restore) the complete ones older than the newest keep of that
// kind, so that restores never push the read sessions' sets out. A spared
// generation is never removed and counts toward keep all the same. keep 0
// (or less) removes none.
QStringList generationsBeyondKeep(const QList<Generation>& oldestFirst, int keep, const QStringList& spared);

} // namespace norvane::history
