// The session summary on its own: what changed file by file against the set
// a session began with, what became of that set, and the window's line.
#include "session/SessionSummary.h"
#include "tests/support/SummaryLine.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace norvane;
using norvane::history::FileChange;
using norvane::history::HistoryOutcome;

namespace {

using Stored = QList<QPair<QString, FileChange>>;

// Eight upper-case hex digits and the extension: index 19 gives "00000013.01" and index 100 gives
// "00000064.01". With a fixed width the names sort in the order of their indexes, which the
// expected lists rely on.
QString dataFileName(int index)
{
    return QStringLiteral("%1.01").arg(index, 8, 16, QLatin1Char('0')).toUpper();
}

// Distinct names matter here, because the summary counts a repeated name once.
Stored many(int count, FileChange change)
{
    Stored stored;
    for (int i = 0; i < count; ++i)
        stored.append({dataFileName(i), change});
    return stored;
}

} // namespace

class SessionSummaryTest : public QObject {
    Q_OBJECT
private slots:
    void changes_data();
    void changes();
    void history_data();
    void history();
    void windowLine();
};

// Each row gives the files in the order they are stored, then the text of the counts and the text
// of the names. Files that did not change appear in the counts but not among the names.
void SessionSummaryTest::changes_data()
{
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("names");

    QTest::newRow("nothing received") << Stored{} << "nowe: 0, zmienione: 0, bez zmian: 0" << "";
    // The files arrive out of order: the names must come out sorted, not in the order of storing,
    // and without the unchanged 1A370B05.02.
    QTest::newRow("one of each")
        << Stored{{"1A370B05.02", FileChange::Unchanged}, {"1A370B05.01", FileChange::Changed},
                  {"10000000.01", FileChange::New}}
        << "nowe: 1, zmienione: 1, bez zmian: 1" << "10000000.01, 1A370B05.01";
    QTest::newRow("all unchanged: none named") << many(25, FileChange::Unchanged)
                                               << "nowe: 0, zmienione: 0, bez zmian: 25" << "";
    // Twenty is the largest number of names written out. The row with exactly twenty and the row
    // with more share this list, so both sides of the limit are checked.
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << dataFileName(i);
    QTest::newRow("twenty named in full") << many(20, FileChange::New) << "nowe: 20, zmienione: 0, bez zmian: 0"
                                          << twenty.join(", ");
    // 23 changed files, of which the first 20 are named, leave "i 3 innych". The unchanged file
    // added below raises only its own count; if it were taken into the rest, the text would say 4.
    Stored more = many(23, FileChange::Changed);
    more.append({dataFileName(100), FileChange::Unchanged});
    QTest::newRow("more than twenty: the rest counted")
        << more << "nowe: 0, zmienione: 23, bez zmian: 1" << twenty.join(", ") + " i 3 innych";
    // Without a generation the bytes before are unknown: such a file is
    // named, as it may have changed, and never counted as unchanged.
    QTest::newRow("no begin set")
        << Stored{{"10000002.01", FileChange::Replaced}, {"10000001.01", FileChange::New}}
        << "nowe: 1, zmienione: 0, bez zmian: 0, zastąpione bez porównania: 1" << "10000001.01, 10000002.01";
    // Over several sessions a file counts once, as the most it changed.
    QTest::newRow("a file received twice")
        << Stored{{"10000001.01", FileChange::New}, {"10000001.01", FileChange::Unchanged},
                  {"10000002.01", FileChange::Unchanged}, {"10000002.01", FileChange::Changed}}
        << "nowe: 1, zmienione: 1, bez zmian: 0" << "10000001.01, 10000002.01";
}

void SessionSummaryTest::changes()
{
    QFETCH(Stored, stored);
    QFETCH(QString, counts);
    QFETCH(QString, names);
    SessionSummary summary;
    // Names may repeat within a row, so the summary has to merge them by itself as they come in;
    // the texts are read only after the last file.
    for (const auto& [name, change] : stored)
        summary.fileStored(name, change);
    QCOMPARE(summary.changesText(), counts);
    QCOMPARE(summary.namesText(), names);
}

// Each row lists the outcomes of one or more sessions in order, then two forms of the result: a
// short field, which is a fixed word or the name of the kept set, and the sentence for the
// operator.
void SessionSummaryTest::history_data()
{
    QTest::addColumn<QList<HistoryOutcome>>("ended");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");

    using Kind = HistoryOutcome::Kind;
    const HistoryOutcome off{Kind::Off, {}};
    const HistoryOutcome empty{Kind::NothingToKeep, {}};
    // Carries the same set name as the kept outcome below, yet on its own it must give "unchanged"
    // and not that name.
    const HistoryOutcome unchanged{Kind::Unchanged, "20270104T224935Z"};
    const HistoryOutcome first{Kind::Kept, "20270104T224935Z"};
    const HistoryOutcome second{Kind::Kept, "20270104T230000Z"};
    const HistoryOutcome lost{Kind::NotKept, {}};

    // With no outcome reported at all, the summary answers as it does for Keep=0.
    QTest::newRow("no read session") << QList<HistoryOutcome>{} << "off" << "kopia poprzednich plików: wyłączona (Keep=0)";
    QTest::newRow("Keep=0") << QList<HistoryOutcome>{off} << "off" << "kopia poprzednich plików: wyłączona (Keep=0)";
    QTest::newRow("an empty folder") << QList<HistoryOutcome>{empty} << "empty"
                                     << "kopia poprzednich plików: zbędna (folder nie miał plików z danymi)";
    QTest::newRow("removed again") << QList<HistoryOutcome>{unchanged} << "unchanged"
                                   << "kopia poprzednich plików: zbędna (sesja niczego nie zmieniła)";
    QTest::newRow("kept") << QList<HistoryOutcome>{first} << "20270104T224935Z"
                          << "kopia poprzednich plików: 20270104T224935Z";
    QTest::newRow("not kept") << QList<HistoryOutcome>{lost} << "none" << "kopia poprzednich plików: nie powstała";
    // Over the sessions of --watch: the newest kept set, and a set not kept
    // whatever came after it.
    QTest::newRow("kept, then removed again") << QList<HistoryOutcome>{first, unchanged, empty} << "20270104T224935Z"
                                              << "kopia poprzednich plików: 20270104T224935Z";
    // The later set replaces the earlier one, so only 20270104T230000Z is shown.
    QTest::newRow("kept twice") << QList<HistoryOutcome>{first, second} << "20270104T230000Z"
                                << "kopia poprzednich plików: 20270104T230000Z";
    // A single lost set outweighs the set kept after it: the field stays "none", although a name
    // is there to show.
    QTest::newRow("not kept, then kept") << QList<HistoryOutcome>{lost, second, unchanged} << "none"
                                         << "kopia poprzednich plików: nie powstała";
}

void SessionSummaryTest::history()
{
    QFETCH(QList<HistoryOutcome>, ended);
    QFETCH(QString, field);
    QFETCH(QString, text);
    SessionSummary summary;
    // The order of the calls is part of the test: the rows with several outcomes depend on which
    // one came last.
    for (const HistoryOutcome& outcome : ended)
        summary.historyEnded(outcome);
    QCOMPARE(summary.historyField(), field);
    QCOMPARE(summary.historyText(), text);
}

// The window's line names the folder; a read session's adds what changed and
// the kept set, which a write session (that changes nothing) leaves out.
void SessionSummaryTest::windowLine()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SessionSummary summary;
    // The calls follow one session from begin to end. Each complete file is reported twice, once
    // with its size and once with its change, while the incomplete one gets neither a size nor a
    // change.
    summary.sessionBegun();
    summary.fileComplete(30);
    summary.fileStored("1A370B05.01", FileChange::Changed);
    summary.fileComplete(40);
    summary.fileStored("1A370B05.02", FileChange::Unchanged);
    summary.fileIncomplete("1A370B05.03");
    summary.historyEnded({HistoryOutcome::Kind::NotKept, {}});
    summary.sessionEnded();

    // False asks for the line of a read session, true further down for that of a write session.
    // Both come from the same summary, so they differ only by that argument.
    const QString read = summary.statusLine(false, folder.path());
    // Two complete files of 30 and 40 bytes give "2 (70 B"; the incomplete file adds to neither
    // number. Only the two ends of the line are compared, so what stands between them is left
    // open.
    QVERIFY2(read.startsWith(QStringLiteral("Podsumowanie sesji: folder roboczy %1, pliki: 2 (70 B zapisano na dysku), ")
                                 .arg(QDir::toNativeSeparators(folder.path()))),
             qPrintable(read));
    QVERIFY2(read.endsWith(", niekompletne: 1A370B05.03, nowe: 0, zmienione: 1, bez zmian: 1, nowe lub zmienione: "
                           "1A370B05.01, kopia poprzednich plików: nie powstała"),
             qPrintable(read));
    // Reads the same line back through the helper from tests/support, so a change in the wording
    // that the helper can't follow shows here.
    const WindowSummary parsed = windowSummary(read);
    QVERIFY(parsed.found);
    QCOMPARE(parsed.folder, QDir::toNativeSeparators(folder.path()));
    QCOMPARE(parsed.incomplete, QStringList{"1A370B05.03"});
    QCOMPARE(parsed.changed, 1);
    QCOMPARE(parsed.unchanged, 1);
    QCOMPARE(parsed.named, QStringList{"1A370B05.01"});
    QCOMPARE(parsed.history, QStringLiteral("nie powstała"));

    // The line must end with the incomplete file: the counts, the names and the kept set are left
    // out, though the summary holds them. The seconds are taken from the summary itself, as the
    // time a run takes is not fixed.
    const QString write = summary.statusLine(true, folder.path());
    QVERIFY2(write.endsWith(QStringLiteral("B wysłano), czas: %1 s, niekompletne: 1A370B05.03").arg(summary.secondsText())),
             qPrintable(write));
}

QTEST_GUILESS_MAIN(SessionSummaryTest)
#include "tst_session_summary.moc"
