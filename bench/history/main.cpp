// The cost of a read session's generation in a folder of many data files:
// "all new", every file with other bytes than the newest generation holds
// (each one copied, or cloned where the file system makes clones); "all
// kept", every file as in the newest generation (each one a hard link to
// it); and the end of a session that received every file anew (the manifest
// from the hashes taken on the way) and its prune, the oldest generation
// beyond Keep=2 removed.
//
//   norvane-bench-history [--files N] [--size BYTES] [--runs R] [--dir FOLDER]
#include "session/history/History.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <unistd.h>

using namespace norvane::history;

namespace {

// Writes every file anew, with bytes of this round, and returns the hashes
// a read session would have taken on the way.
QHash<QString, ReceivedFile> writeSet(const QString& folder, int count, int size, int round)
{
    QHash<QString, ReceivedFile> received;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.01").arg(0x10000000 + i, 8, 16, QLatin1Char('0')).toUpper();
        QByteArray bytes(size, char(i));
        std::memcpy(bytes.data(), &round, sizeof round);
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

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    parser.addOption({"runs", "Runs; the median is shown.", "R", "5"});
    parser.addOption({"dir", "Folder to work in (default: a temporary one).", "FOLDER"});
    parser.process(application);
    const int files = parser.value("files").toInt();
    const int size = parser.value("size").toInt();
    const int runs = std::max(1, parser.value("runs").toInt());

    QTemporaryDir scratch(parser.isSet("dir") ? parser.value("dir") + QStringLiteral("/bench-XXXXXX") : QString());
    if (!scratch.isValid())
        qFatal("no scratch folder");
    History history(scratch.path());
    // The folder as a session that received every file leaves it.
    history.finishSession({}, writeSet(scratch.path(), files, size, -1), 2);

    QList<double> allNew, allKept, end, prune;
    QDateTime clock = QDateTime::currentDateTimeUtc();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const GenerationStamp stamp = history.keepGeneration(clock = clock.addSecs(1)).stamp;
        allNew << elapsedMs(timer);

        timer.restart();
        const GenerationStamp again = history.keepGeneration(clock = clock.addSecs(1)).stamp;
        allKept << elapsedMs(timer);
        history.removeGeneration(again.name());

        const QHash<QString, ReceivedFile> received = writeSet(scratch.path(), files, size, run);
        timer.restart();
        history.finishSession(stamp, received, 0);
        end << elapsedMs(timer);
        timer.restart();
        history.prune(2);
        prune << elapsedMs(timer);
    }
    std::printf("files %d of %d bytes, median of %d runs\n", files, size, runs);
    std::printf("generation, every file new (copies or clones): %.1f ms\n", median(allNew));
    std::printf("generation, every file as in the previous one (links): %.1f ms\n", median(allKept));
    std::printf("session end (manifest from the received hashes): %.1f ms\n", median(end));
    std::printf("prune at the session end (the oldest generation beyond Keep=2 removed): %.1f ms\n", median(prune));
    return 0;
}
