#pragma once

#include <QByteArray>
#include <QString>

namespace norvane {

// Text in the system's ANSI code page, the encoding of the Windows programs
// that came before UTF-8 (Windows-1250 on a Polish Windows). POSIX has none:
// there every text file is UTF-8.
bool hasAnsiCodePage();
QString fromAnsi(const QByteArray& bytes);
// False when a character has no byte of its own in the code page.
bool toAnsi(const QString& text, QByteArray* bytes);

} // namespace norvane
