#include "settings/IniFile.h"

#include "platform/AnsiCodePage.h"
#include "platform/FileOwner.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringView>

#include <utility>

namespace norvane {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

bool isQuoted(QStringView text)
{
    return text.size() >= 2 && isQuote(text.front()) && text.back() == text.front();
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Each line without its LF or CRLF ending.
QList<QByteArray> splitLines(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QList<QByteArray> lines = data.split('\n');
    if (data.endsWith('\n'))
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

struct Line {
    enum Kind { Section, Key, Filler, Other };
    Kind kind = Other;
    QString name;     // section or key name, blanks removed
    QString rawValue; // everything after the key's '='
};

// A file that is not valid UTF-8 was written in the system's ANSI code page,
// as the programs before UTF-8 wrote it.
enum class Encoding { Utf8, Ansi };

Encoding encodingOf(const QByteArray& content)
{
    if (!hasAnsiCodePage())
        return Encoding::Utf8;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString text = utf8(content);
    return utf8.hasError() ? Encoding::Ansi : Encoding::Utf8;
}

QString decoded(const QByteArray& raw, Encoding encoding)
{
    return encoding == Encoding::Ansi ? fromAnsi(raw) : QString::fromUtf8(raw);
}

Line parse(const QByteArray& raw, Encoding encoding)
{
    const QString text = decoded(raw, encoding);
    const QStringView body = trimBlanks(text);
    if (body.isEmpty() || body.startsWith(u';'))
        return {Line::Filler, {}, {}};
    if (body.startsWith(u'[')) {
        const qsizetype close = body.lastIndexOf(u']');
        if (close > 0)
            return {Line::Section, trimBlanks(body.mid(1, close - 1)).toString(), {}};
    }
    const qsizetype equals = body.indexOf(u'=');
    if (equals < 0)
        return {Line::Other, {}, {}};
    return {Line::Key, trimBlanks(body.left(equals)).toString(), body.mid(equals + 1).toString()};
}

QString decodeValue(QStringView raw)
{
    QStringView value = trimBlanks(raw);
    if (isQuoted(value))
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// The text to put after '=' so that decodeValue gives back exactly `value`.
QString encodeValue(const QString& value)
{
    const bool needsQuotes = !value.isEmpty()
        && (isBlank(value.front()) || isBlank(value.back()) || isQuoted(value));
    return needsQuotes ? u'"' + value + u'"' : value;
}

bool acceptable(const QFileInfo& info)
{
    return !info.exists() || (info.isFile() && info.size() <= IniFile::MaxFileSize);
}

// Bounded even if the file grew since it was looked at. False when the file
// cannot be read or has grown past the limit.
bool readContent(QFile& file, QByteArray& content)
{
    content = file.read(IniFile::MaxFileSize + 1);
    return file.error() == QFileDevice::NoError && content.size() <= IniFile::MaxFileSize;
}

// A file whose permission bits let nobody write it is left alone: the system
// would let root write it all the same.
bool anyWriteBit(const QFileInfo& info)
{
    return info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther);
}

// Permissions as the file's mode bits give them; Qt's user bits tell what
// this process may do and are no part of the mode.
QFile::Permissions modeOf(const QFileInfo& info)
{
    return info.permissions()
        & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
           | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
           | QFile::ExeOther);
}

enum class Replaced { Yes, CannotReplace, WriteFailed };

// QSaveFile writes a temporary file beside the target and renames it over the
// target on commit; on any failure the temporary file is removed and the old
// file stays as it was. Unbuffered, because a buffered QSaveFile commits a
// short write (disk full, file size limit) as if it had succeeded;
// unbuffered, write() itself reports how much went out.
Replaced replaceAtomically(const QString& path, const QFileInfo& old, const QByteArray& content)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Replaced::CannotReplace;
    if (old.exists()) {
        copyOwner(out, old);
        out.setPermissions(modeOf(old));
    }
    if (out.write(content) != content.size()) {
        out.cancelWriting();
        return Replaced::WriteFailed;
    }
    if (out.commit())
        return Replaced::Yes;
    return out.error() == QFileDevice::RenameError ? Replaced::CannotReplace : Replaced::WriteFailed;
}

// For a writable file in a folder that takes no new file. A short write (a
// full disk, a file size limit) puts the old content back: it fits in the
// space the file already had.
bool rewriteInPlace(const QString& path, const QByteArray& old, const QByteArray& content)
{
    QFile file(path);
    if (!openRegularFile(file, QIODevice::ReadWrite | QIODevice::Unbuffered, IniFile::MaxFileSize))
        return false;
    if (file.write(content) == content.size() && file.resize(content.size()))
        return true;
    if (file.seek(0) && file.write(old) == old.size())
        file.resize(old.size());
    return false;
}

} // namespace

IniWriteError::IniWriteError(const QString& path)
    : std::runtime_error(("Unable to write to " + QDir::toNativeSeparators(path)).toStdString())
{
}

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

bool IniFile::acceptable() const
{
    return norvane::acceptable(QFileInfo(m_path));
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    QFile file(m_path);
    QByteArray content;
    if (!openRegularFile(file, QIODevice::ReadOnly, IniFile::MaxFileSize) || !readContent(file, content))
        return defaultValue;
    bool inSection = false;
    const Encoding encoding = encodingOf(content);
    for (const QByteArray& raw : splitLines(content)) {
        const Line line = parse(raw, encoding);
        if (line.kind == Line::Section) {
            if (inSection)
                break;
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == Line::Key && sameName(line.name, key)) {
            return decodeValue(line.rawValue);
        }
    }
    return defaultValue;
}

namespace {

// The file's content before a change; an error where it may not be changed.
QByteArray contentToChange(const QString& path, const QFileInfo& old)
{
    QByteArray content;
    if (old.exists()) {
        if (!norvane::acceptable(old) || !anyWriteBit(old))
            throw IniWriteError(path);
        QFile current(path);
        if (!openRegularFile(current, QIODevice::ReadOnly, IniFile::MaxFileSize) || !readContent(current, content))
            throw IniWriteError(path);
    }
    return content;
}

// Where a key stands in its section, or where a missing one goes (-1 while
// no section matches).
struct KeyPlace {
    qsizetype keyAt = -1;
    qsizetype insertAt = -1;
    QString keyName; // as the file spells it
};

KeyPlace findKey(const QList<QByteArray>& lines, Encoding encoding, const QString& section, const QString& key)
{
    KeyPlace place;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line line = parse(lines[i], encoding);
        if (line.kind == Line::Section) {
            if (inSection)
                break;
            inSection = sameName(line.name, section);
            if (inSection)
                place.insertAt = i + 1;
        } else if (inSection) {
            if (line.kind == Line::Key && sameName(line.name, key)) {
                place.keyAt = i;
                place.keyName = line.name;
                break;
            }
            if (line.kind != Line::Filler)
                place.insertAt = i + 1;
        }
    }
    return place;
}

// The line's bytes in the file's encoding. A line that the ANSI code page
// cannot hold turns the whole file into UTF-8.
QByteArray encodedLine(const QString& line, Encoding* encoding, QList<QByteArray>& lines)
{
    QByteArray bytes;
    if (*encoding == Encoding::Ansi && toAnsi(line, &bytes))
        return bytes;
    if (*encoding == Encoding::Ansi) {
        for (QByteArray& other : lines)
            other = fromAnsi(other).toUtf8();
        *encoding = Encoding::Utf8;
    }
    return line.toUtf8();
}

void storeLines(const QString& path, const QFileInfo& old, const QByteArray& content, const QList<QByteArray>& lines)
{
    QByteArray replacement;
    for (const QByteArray& line : lines) {
        replacement += line;
        replacement += '\n';
    }

    switch (replaceAtomically(path, old, replacement)) {
    case Replaced::Yes:
        return;
    case Replaced::CannotReplace:
        if (old.exists() && rewriteInPlace(path, content, replacement))
            return;
        break;
    case Replaced::WriteFailed:
        break;
    }
    throw IniWriteError(path);
}

} // namespace

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw IniWriteError(m_path);

    const QFileInfo old(m_path);
    const QByteArray content = contentToChange(m_path, old);
    QList<QByteArray> lines = splitLines(content);
    Encoding encoding = encodingOf(content);
    const KeyPlace place = findKey(lines, encoding, section, key);

    const QString encoded = encodeValue(value);
    if (place.keyAt >= 0) {
        // The key keeps the spelling it has in the file.
        lines[place.keyAt] = encodedLine(place.keyName + u'=' + encoded, &encoding, lines);
    } else if (place.insertAt >= 0) {
        lines.insert(place.insertAt, encodedLine(key + u'=' + encoded, &encoding, lines));
    } else {
        const QByteArray header = encodedLine(u'[' + section + u']', &encoding, lines);
        const QByteArray keyLine = encodedLine(key + u'=' + encoded, &encoding, lines);
        lines.append(header);
        lines.append(keyLine);
    }
    storeLines(m_path, old, content, lines);
}

void IniFile::removeKey(const QString& section, const QString& key)
{
    const QFileInfo old(m_path);
    const QByteArray content = contentToChange(m_path, old);
    QList<QByteArray> lines = splitLines(content);
    const KeyPlace place = findKey(lines, encodingOf(content), section, key);
    if (place.keyAt < 0)
        return;
    lines.removeAt(place.keyAt);
    storeLines(m_path, old, content, lines);
}

} // namespace norvane
