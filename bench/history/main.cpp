// The cost of a read session's history in a folder of many data files.
//
// A generation made "all new", every file with other bytes than the newest
// generation holds (each one copied, or cloned where the file system makes
// clones), and "all kept", every file as in the newest generation (each one
// a hard link to it).
//
// Then a folder kept at Keep=K (30) generations, as it stands after many
// sessions: each round is one session that received every file (the
// device sends them all, --changed of them with other bytes): its generation
// (what the device's wake-up block waits for), and its end (the manifest
// from the hashes taken on the way, the oldest generation beyond Keep
// removed); then the same through the session's history as the window
// runs it, with the event loop's longest stall.
//
//   norvane-bench-history [--files N] [--size BYTES] [--changed N] [--keep K]
//                         [--runs R] [--dir FOLDER]
#include "session/history/History.h"
#include "session/history/SessionHistory.h"
#include "settings/RangedSetting.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace norvane;
using namespace norvane::history;

namespace {

// Writes every file anew, the first `changed` with bytes of this round, and
// returns the hashes a read session would have taken on the way.
QHash<QString, ReceivedFile> writeSet(const QString& folder, int count, int size, int changed, int round)
{
    QHash<QString, ReceivedFile> received;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.01").arg(0x10000000 + i, 8, 16, QLatin1Char('0')).toUpper();
        QByteArray bytes(size, char(i));
        const int mark = i < changed ? round : -1;
        std::memcpy(bytes.data(), &mark, std::min(sizeof mark, std::size_t(size)));
        const QString staged = folder + QLatin1Char('/') + name + QStringLiteral(".partial");
        QFile file(staged);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            qFatal("cannot write %s", qPrintable(staged));
        file.close();
        QFile::remove(folder + QLatin1Char('/') + name);
        if (!QFile::rename(staged, folder + QLatin1Char('/') + name))
            qFatal("cannot rename %s", qPrintable(staged));
        received.insert(name, ReceivedFile{QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(), size});
    }
    // A session syncs each file before it takes its name.
    ::sync();
    return received;
}

// Milliseconds: the median, with the least and the most as the spread.
struct Figures {
    QList<double> values;
    void add(double ms) { values << ms; }
    QString text() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("%1 ms (%2-%3)")
            .arg(sorted[sorted.size() / 2], 0, 'f', 1)
            .arg(sorted.first(), 0, 'f', 1)
            .arg(sorted.last(), 0, 'f', 1);
    }
    double median() const
    {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

double elapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"files", "Data files in the folder.", "N", "10000"});
    parser.addOption({"size", "Bytes in each file.", "BYTES", "4096"});
    parser.addOption({"changed", "Files with other bytes in each session.", "N", "1000"});
    parser.addOption({"keep", "Generations kept.", "K", "30"});
    parser.addOption({"runs", "Timed runs of each kind; the median and the spread are shown.", "R", "5"});
    parser.addOption({"dir", "Folder to work in (default: a temporary one).", "FOLDER"});
    parser.process(application);
    const int files = parser.value("files").toInt();
    const int size = parser.value("size").toInt();
    const int changed = std::clamp(parser.value("changed").toInt(), 0, files);
    const int keep = std::max(1, parser.value("keep").toInt());
    const int runs = std::max(1, parser.value("runs").toInt());

    QTemporaryDir scratch(parser.isSet("dir") ? parser.value("dir") + QStringLiteral("/bench-XXXXXX") : QString());
    if (!scratch.isValid())
        qFatal("no scratch folder");
    History history(scratch.path());
    // The folder as a session that received every file leaves it.
    int round = 0;
    history.finishSession({}, writeSet(scratch.path(), files, size, files, round++), keep);

    Figures allNew, allKept;
    QDateTime clock = QDateTime::currentDateTimeUtc();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const GenerationStamp stamp = history.keepGeneration(clock = clock.addSecs(1)).stamp;
        allNew.add(elapsedMs(timer));

        timer.restart();
        const GenerationStamp again = history.keepGeneration(clock = clock.addSecs(1)).stamp;
        allKept.add(elapsedMs(timer));
        history.removeGeneration(again.name());
        history.removeGeneration(stamp.name());
        // The set as the sessions below leave it, so that they are alike
        // from the first on.
        history.finishSession({}, writeSet(scratch.path(), files, size, run + 1 < runs ? files : changed, round++),
                              keep);
    }
    std::printf("files %d of %d bytes\n", files, size);
    std::printf("generation, every file new (copies or clones): %s\n", qPrintable(allNew.text()));
    std::printf("generation, every file as in the previous one (links): %s\n", qPrintable(allKept.text()));
    std::fflush(stdout);

    // Sessions until Keep generations are kept, then the timed ones, each
    // of which ends with the oldest generation removed.
    Figures generation, end;
    for (int session = 0; session < keep + runs; ++session) {
        QElapsedTimer timer;
        timer.start();
        const GenerationStamp stamp = history.keepGeneration(clock = clock.addSecs(1)).stamp;
        const double made = elapsedMs(timer);
        const QHash<QString, ReceivedFile> received = writeSet(scratch.path(), files, size, changed, round++);
        timer.restart();
        const SessionEnd ended = history.finishSession(stamp, received, keep);
        const double finished = elapsedMs(timer);
        if (session < keep)
            continue;
        if (ended.pruned.size() != 1)
            qFatal("the end removed %d generations, not one", int(ended.pruned.size()));
        generation.add(made);
        end.add(finished);
    }
    std::printf("Keep=%d, %d generations kept, each session receiving every file (%d with other bytes):\n", keep, keep,
                changed);
    std::printf("  generation at the wake-up block: %s\n", qPrintable(generation.text()));
    std::printf("  session end, its prune included: %s (goal <= 200 ms)\n", qPrintable(end.text()));
    std::fflush(stdout);

    // The same sessions as the window runs them (SessionHistory): the
    // generation and the end each on a thread of its own, while a timer
    // measures the event loop's longest stall; the end and the next
    // generation together are what a wake-up block sent right after the
    // EOT waits for.
    Figures stall, wakeUp;
    SessionHistory sessionHistory;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, elapsedMs(sinceTick));
        sinceTick.restart();
    });
    probe.start();
    const auto watched = [&](const auto& start, auto signal) {
        QEventLoop loop;
        const QMetaObject::Connection done = QObject::connect(&sessionHistory, signal, &loop, &QEventLoop::quit);
        sinceTick.restart();
        longest = 0;
        start();
        loop.exec();
        QObject::disconnect(done);
        return longest;
    };
    QString error;
    const RangedSetting kept{keep, {}};
    watched([&] { sessionHistory.begin(scratch.path(), kept, clock = clock.addSecs(1), &error); },
            &SessionHistory::ready);
    for (int session = 0; session < runs; ++session) {
        const QHash<QString, ReceivedFile> received = writeSet(scratch.path(), files, size, changed, round++);
        QElapsedTimer timer;
        timer.start();
        double longestStall = watched([&] { sessionHistory.startEnd(received); }, &SessionHistory::ended);
        longestStall = std::max(longestStall, watched([&] {
            sessionHistory.begin(scratch.path(), kept, clock = clock.addSecs(1), &error);
        }, &SessionHistory::ready));
        wakeUp.add(elapsedMs(timer));
        stall.add(longestStall);
    }
    sessionHistory.end({});
    std::printf("  the wake-up block right after the EOT (the end, then the next generation): %s\n",
                qPrintable(wakeUp.text()));
    std::printf("  the event loop's longest stall meanwhile: %s (goal <= 50 ms)\n", qPrintable(stall.text()));
    std::printf("bench: history files=%d keep=%d end_ms=%.1f generation_ms=%.1f wakeup_ms=%.1f stall_ms=%.1f\n", files,
                keep, end.median(), generation.median(), wakeUp.median(), stall.median());
    return 0;
}
