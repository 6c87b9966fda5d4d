#pragma once

#include "session/history/History.h"
#include "session/history/SizeText.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace norvane {

// How the window and the command line write what they show of a working
// folder's generations, so that both say it alike.

// A moment in local time, "2026-12-25 17:29:00"; empty for an invalid one.
QString localTimeText(const QDateTime& moment);
// A generation's start in local time.
QString generationTimeText(const history::GenerationStamp& stamp);
// A generation's size is history::sizeText's (session/history/SizeText.h).
// One file's size to the byte: "1300 B".
QString fileSizeText(qint64 bytes);
// Up to limit names, then "i N innych": "A, B i 3 innych".
QString shortNameList(const QStringList& names, int limit = 10);
// The last sentence of a check: "Kopia 20261225T162900Z: wszystkie pliki z
// danymi są zgodne." or "...: różnice – zmienione 1, brakujące 0, nowe 2."
QString verifySummary(const QString& what, const history::VerifyReport& report);

} // namespace norvane
