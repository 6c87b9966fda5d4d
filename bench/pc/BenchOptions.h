#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace norvane::bench {

// One step of a run, taken in command-line order.
struct BenchStep {
    enum Kind { Read, Write, Idle, Figures };
    Kind kind = Read;
    QString value; // Read, Write: the device link; Idle: seconds; Figures: a label
};

// The line settings the private settings file gives the program.
struct BenchLine {
    int baudRate = 19200;
    int settleMs = 0; // SettleMs in section Ports; 0 writes none (the default)
};

struct BenchOptions {
    QString folder;          // the working folder for every session
    int sessionTimeoutS = 900;
    BenchLine line;
    QList<BenchStep> steps;
};

// arguments as QCoreApplication::arguments() gives them, program name first.
// Nothing, with the reason in error, when they are not good.
std::optional<BenchOptions> parseBenchOptions(const QStringList& arguments, QString* error);

QString benchUsage();

} // namespace norvane::bench
