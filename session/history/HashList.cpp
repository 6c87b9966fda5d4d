/*
 * Turns a map of file names and sums into sha256sum text and reads such text back. Reading accepts
 * more than writing makes: upper-case digits, empty lines, the '*' mark and a last line without
 * its newline.
 */
#include "session/history/HashList.h"

namespace norvane::history {

namespace {

constexpr int HexLength = 64;

bool isLowerHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

QByteArray formatHashList(const HashList& list)
{
    QByteArray text;
    // Twelve bytes cover an eleven-character name such as 0000000A.01 and its newline; a longer
    // name just makes the text grow.
    text.reserve(list.size() * (HexLength + 2 + 12));
    for (auto it = list.cbegin(); it != list.cend(); ++it)
        text += it.value() + "  " + it.key().toUtf8() + '\n';
    return text;
}

// On false, list still holds the lines read before the bad one.
bool parseHashList(const QByteArray& text, HashList* list)
{
    list->clear();
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + at, end - at);
        at = end + 1;
        if (line.isEmpty())
            continue;
        // The shortest line accepted has 67 bytes: 64 digits, two separators and one byte of name.
        if (line.size() < HexLength + 3 || line[HexLength] != ' ' || (line[HexLength + 1] != ' ' && line[HexLength + 1] != '*'))
            return false;
        const QByteArray hash = line.first(HexLength).toByteArray().toLower();
        if (!isLowerHex(hash))
            return false;
        // Lists come sorted by name: each name goes at the end, unsearched.
        list->insert(list->cend(), QString::fromUtf8(line.sliced(HexLength + 2)), hash);
    }
    return true;
}

} // namespace norvane::history
