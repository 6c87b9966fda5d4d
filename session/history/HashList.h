#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace norvane::history {

// File names and their SHA-256 (lower-case hex) in the text `sha256sum`
// writes and `sha256sum -c` reads: "HASH  NAME" a line, sorted by name.
using HashList = QMap<QString, QByteArray>;

QByteArray formatHashList(const HashList& list);
// Reads the lines of a text in that format ("HASH *NAME" too); false for a
// line of any other form.
bool parseHashList(const QByteArray& text, HashList* list);

} // namespace norvane::history
