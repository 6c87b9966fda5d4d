/*
 * Turns the five name bytes of a file into its name and back; the third byte goes behind the point
 * one way and returns to its place the other, so both functions must keep the same order.
 */
#include "tools/norvane-device/DataFileName.h"

#include "tools/norvane-device/HexText.h"

#include <QRegularExpression>

namespace norvane::device {

QString dataFileName(const NameBytes &name)
{
    return hexByte(name[0]) + hexByte(name[1]) + hexByte(name[3]) + hexByte(name[4])
        + QLatin1Char('.') + hexByte(name[2]);
}

std::optional<NameBytes> parseDataFileName(const QString &fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})"
                       "\\.([0-9A-Fa-f]{2})\\z"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const auto byteAt = [&match](int group) { return quint8(match.captured(group).toUInt(nullptr, 16)); };
    // Group 5, the digits after the point, is the third name byte: 1A370B05.01 gives 1A 37 01 0B
    // 05.
    return NameBytes{byteAt(1), byteAt(2), byteAt(5), byteAt(3), byteAt(4)};
}

} // namespace norvane::device
