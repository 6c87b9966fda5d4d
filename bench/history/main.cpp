// A read session's generation in a folder of many data files: the time to
// keep them with hard links and their SHA256SUMS, and to write the manifest
// at the session's end. "warm" is the usual case, a folder whose manifest
// the last session wrote; "cold" reads every file, as the first session
// after an upgrade does.
//
//   norvane-bench-history [--files N] [--size BYTES] [--runs R] [--dir FOLDER]
#include "session/history/History.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace norvane::history;

namespace {

void writeSet(const QString& folder, int count, int size)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("%1.01").arg(0x10000000 + i, 8, 16, QLatin1Char('0')).toUpper();
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, char(i))) != size)
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    writeSet(scratch.path(), files, size);
    History history(scratch.path());

    QList<double> cold, warm, end;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(scratch.filePath(".norvane/hashcache"));
        QElapsedTimer timer;
        timer.start();
        GenerationStamp stamp = history.keepGeneration(QDateTime::currentDateTimeUtc()).stamp;
        cold << timer.nsecsElapsed() / 1e6;
        history.removeGeneration(stamp.name());

        timer.restart();
        stamp = history.keepGeneration(QDateTime::currentDateTimeUtc()).stamp;
        warm << timer.nsecsElapsed() / 1e6;

        timer.restart();
        history.finishSession(stamp, {}, 30);
        end << timer.nsecsElapsed() / 1e6;
    }
    std::printf("files %d of %d bytes, median of %d runs\n", files, size, runs);
    std::printf("generation with links and SHA256SUMS, warm: %.1f ms\n", median(warm));
    std::printf("generation with links and SHA256SUMS, cold (every file read): %.1f ms\n", median(cold));
    std::printf("session end (manifest, generation removed again): %.1f ms\n", median(end));
    return 0;
}
