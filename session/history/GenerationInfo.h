#pragma once

#include "session/history/GenerationStamp.h"
#include "session/history/History.h"

#include <QString>
#include <QStringList>

namespace norvane::history {

// A generation's GENERATION file, beside its SHA256SUMS: why it was made and
// its place in the order of making, in two lines of UTF-8 text:
//   reason=przed przywróceniem kopii 20261218T081203Z
//   sequence=7
struct GenerationInfo {
    GenerationReason reason = GenerationReason::BeforeRead;
    // With BeforeRestore: the stamp of the generation that was put back.
    QString restoredStamp;
    // Higher is newer; 0 for a generation made by an earlier version.
    quint64 sequence = 0;

    // "przed odczytem", "przed przywróceniem kopii STAMP"
    QString reasonText() const;
};

QString generationInfoFileName();

// What the generation folder's file says. A generation without one (made by
// an earlier version), or with one that cannot be read, was made before a
// read session and has sequence 0: the file orders and labels, it decides
// nothing about what may be restored.
GenerationInfo readGenerationInfo(const QString& generationFolder);

// Writes the file of the new generation stamp in historyFolder, numbered one
// past the highest there (restoredStamp empty: made before a read session),
// and adds to warnings the line for a clock behind the newest stamp there.
void recordGeneration(const QString& historyFolder, const GenerationStamp& stamp, const QString& restoredStamp,
                      QStringList* warnings);

// The status line for a generation made whose stamp sorts before the newest
// one already kept: the computer's clock is behind (or was once ahead).
QString clockBehindLine(const GenerationStamp& made, const GenerationStamp& newest);

} // namespace norvane::history
