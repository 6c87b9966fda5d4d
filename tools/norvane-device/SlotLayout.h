#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace norvane::device {

inline constexpr int SlotSize = 512;

// The data file the PC stores for these messages: message n at offset n * 512,
// zero bytes in the gaps, the file ending right after the last message.
QByteArray dataFileContent(const QList<QByteArray> &messages);

// The messages a stored data file was received as. Each slot's message length
// comes from its own length field; a final slot of exactly 6 bytes is a
// six-byte message. Gives nothing, with the reason in error, for content the
// PC cannot have stored from a device (a length that does not fit its slot, a
// gap that is not zero, a last frame without ETX, an ETX frame before the
// last slot...).
std::optional<QList<QByteArray>> splitDataFile(const QByteArray &content, QString *error);

} // namespace norvane::device
