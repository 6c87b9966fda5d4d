// What a received file's storing costs the device's answers: the time of
// each storeSlot() (before a slot's ACK) and of completeFile() (before the
// last ACK: the staging copy synced, renamed, the folder synced), for files
// of a few sizes whose slots come PACE microseconds apart, as a line brings
// them.
//
//   norvane-bench-store [--slots 4,128,2048] [--pace US] [--files N] [--dir FOLDER]
#include "engine/ControlBytes.h"
#include "platform/FolderDataStore.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Takes its own copy of the values because it sorts them. The index is the share of the count,
// rounded down and held to the last element: of 10 values, 0.5 picks index 5, the sixth smallest,
// and 0.99 picks index 9, the largest. The values must not be empty, since size() - 1 would wrap.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
}

// Needs at least one value too; main sees to that by raising the slot and file counts to 1 or
// more.
double mean(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / double(values.size());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"slots", "Slots in each file, a list.", "N,N", "4,128,2048"});
    parser.addOption({"pace", "Microseconds from one slot to the next.", "US", "2000"});
    parser.addOption({"files", "Files of each size; the figures are over all of them.", "N", "10"});
    parser.addOption({"dir", "Folder to work in (default: a temporary one).", "FOLDER"});
    parser.process(application);
    // Text that is no number reads as 0, which here means slots without a pause.
    const int pace = std::max(0, parser.value("pace").toInt());
    const int files = std::max(1, parser.value("files").toInt());

    QTemporaryDir scratch(parser.isSet("dir") ? parser.value("dir") + QStringLiteral("/bench-XXXXXX") : QString());
    if (!scratch.isValid())
        qFatal("no scratch folder");
    norvane::FolderDataStore store(scratch.path().toStdString());
    std::vector<std::uint8_t> bytes(norvane::SlotSize);

    std::printf("slots %d us apart, %d files of each size\n", pace, files);
    // An empty or unreadable field counts as one slot: 4,,128 measures 4, 1 and 128.
    for (const QString& field : parser.value("slots").split(QLatin1Char(','))) {
        const int slotCount = std::max(1, field.toInt());
        std::vector<double> storeUs, completeMs, answerMs;
        for (int file = 0; file < files; ++file) {
            // The numbering starts again for each size, so a later size stores under the names the
            // earlier one used.
            const std::string name = QStringLiteral("%1.01").arg(0x20000000 + file, 8, 16).toUpper().toStdString();
            store.beginFile(name);
            double stored = 0;
            for (int slot = 0; slot < slotCount; ++slot) {
                // Filled before the timer starts, so only storeSlot() is timed. The value wraps at
                // 256: slot 255 of file 1 is all zeros.
                std::fill(bytes.begin(), bytes.end(), std::uint8_t(slot + file));
                QElapsedTimer timer;
                timer.start();
                store.storeSlot(slot, bytes.data(), bytes.size());
                const double us = double(timer.nsecsElapsed()) / 1e3;
                storeUs.push_back(us);
                stored += us;
                // The pause falls outside the timed span and so spaces the slots without adding to
                // their figures.
                if (pace > 0)
                    QThread::usleep(pace);
            }
            QElapsedTimer timer;
            timer.start();
            store.completeFile();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            completeMs.push_back(ms);
            // Joins two units: 128 slots of 50 us each add 6.4 ms to the time of completeFile().
            answerMs.push_back(ms + stored / 1e3);
        }
        std::printf("%5d slots: storeSlot mean %.1f us, p99 %.1f us; completeFile median %.2f ms (%.2f-%.2f); "
                    "the file's answers waited %.2f ms in all (median)\n",
                    slotCount, mean(storeUs), percentile(storeUs, 0.99), percentile(completeMs, 0.5),
                    *std::min_element(completeMs.begin(), completeMs.end()),
                    *std::max_element(completeMs.begin(), completeMs.end()), percentile(answerMs, 0.5));
        std::printf("bench: store slots=%d pace_us=%d store_us=%.1f complete_ms=%.2f answers_ms=%.2f\n", slotCount, pace,
                    mean(storeUs), percentile(completeMs, 0.5), percentile(answerMs, 0.5));
        // Shows each size's figures at once when stdout is a pipe, while the next size still runs.
        std::fflush(stdout);
    }
    return 0;
}
