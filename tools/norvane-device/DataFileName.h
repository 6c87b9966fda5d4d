#pragma once

#include <QString>

#include <array>
#include <optional>

namespace norvane::device {

// The five name bytes N1..N5 of a file header (header bytes 1 to 5). N2 is
// also the kind byte.
using NameBytes = std::array<quint8, 5>;

inline constexpr quint8 RecordFileKind = 0x37;

// N1 N2 N4 N5 "." N3 in upper-case hex: 1A 37 01 0B 05 -> "1A370B05.01".
QString dataFileName(const NameBytes &name);

// The name bytes behind a data file name (either case of hex digit), or
// nothing when the text is not eight hex digits, a point and two more.
std::optional<NameBytes> parseDataFileName(const QString &fileName);

inline bool isRecordFile(const NameBytes &name) { return name[1] == RecordFileKind; }

} // namespace norvane::device
