#pragma once

#include <QString>

namespace norvane::history {

// An amount of bytes as the history's lines and lists write it: "512 B",
// "4.0 kB", "1.6 MB" (1 kB = 1024 B, a point before the decimal, whatever
// the locale).
QString sizeText(qint64 bytes);

} // namespace norvane::history
