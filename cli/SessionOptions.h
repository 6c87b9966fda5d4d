#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace norvane::cli {

// What the command line of `norvane read` and `norvane write` asks for.
// Every value not given comes from kestro.ini, as the window has it.
struct SessionOptions {
    bool writeSession = false;
    std::optional<QString> port; // "COM1" ... "COM9" or a device path
    std::optional<int> baudRate;
    std::optional<int> dataBits;
    std::optional<QString> parity; // upper case
    std::optional<int> stopBits;
    std::optional<QString> workingFolder; // absolute; the empty text stays empty
    bool overwrite = false;
    bool quiet = false;
    bool watch = false;
    int idleTimeoutMs = 0; // 0: no idle time-out
};

struct ParsedSessionOptions {
    std::optional<SessionOptions> options; // set when the command line is good
    bool help = false;                     // --help was asked for
    QString error;                         // one line, when it is not good
};

// arguments as QCoreApplication::arguments() gives them: the program, the
// command ("read" or "write"), then its options.
ParsedSessionOptions parseSessionOptions(const QStringList& arguments);

} // namespace norvane::cli
