#pragma once

#include <QString>

namespace norvane {

// The operator's words for an error the system reported: Polish for the
// common ones (no space, no permission, a read-only file system, no such
// file, busy, an input/output error, a quota, a file too large, not a
// folder, not a terminal and a few more), the system's own message for the
// rest. Lower case and without a full stop, to follow a colon. The number is
// errno's on Linux, GetLastError()'s on Windows.
QString systemErrorText(int errorNumber);

// The same for a message the system already worded, as a QFile's or a
// QSerialPort's errorString() carries it: a common error's message is
// replaced by its Polish words, any other message stays, its full stop taken off.
QString systemErrorText(const QString& systemMessage);

} // namespace norvane
