/*
 * Picks the names a prune removes: it counts the complete generations of each reason, then walks
 * from the oldest until keep of them are left.
 */
#include "session/history/PrunePlan.h"

#include <QMap>

namespace norvane::history {

QStringList generationsBeyondKeep(const QList<Generation>& oldestFirst, int keep, const QStringList& spared)
{
    if (keep <= 0)
        return {};
    QMap<GenerationReason, int> completeLeft;
    for (const Generation& generation : oldestFirst) {
        if (generation.complete)
            ++completeLeft[generation.reason];
    }
    QStringList removed;
    for (const Generation& generation : oldestFirst) {
        const QString name = generation.stamp.name();
        if (spared.contains(name))
            continue;
        if (generation.complete) {
            int& left = completeLeft[generation.reason];
            // Spared ones still count: with keep 2 and four complete, the oldest spared, the
            // second and third go.
            if (left <= keep)
                continue;
            --left;
        }
        removed << name;
    }
    return removed;
}

} // namespace norvane::history
